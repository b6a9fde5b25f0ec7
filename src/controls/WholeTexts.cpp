#include "WholeTexts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

void WholeTexts::install()
{
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<WholeTexts*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new WholeTexts(app));
}

bool WholeTexts::eventFilter(QObject* watched, QEvent* event)
{
    // A field is polished before it first shows and before the first key reaches it.
    if (event->type() == QEvent::Polish) {
        if (auto* field = qobject_cast<QLineEdit*>(watched); field && field->maxLength() < kMaxLength)
            field->setMaxLength(kMaxLength);
    }
    return false;
}

#include "moc_WholeTexts.cpp"
