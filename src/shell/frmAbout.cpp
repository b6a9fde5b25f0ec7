/*
 * Builds the modal, fixed-size About dialog entirely in code: the program picture cropped to a
 * 96-pixel square, the title in a larger bold font, the version, a description, a disclaimer, and
 * two buttons. The title and version come from static functions that need no dialog. The
 * system-information button looks for external programs in a set order and shows a message when
 * none could be started.
 */
#include "frmAbout.h"

#include "EstatePicture.h"
#include <modFunction.h>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#ifndef ESTATE_VERSION
// Used only when the build defines no version; versionText wraps it in QStringLiteral, so it must
// be a string literal.
#define ESTATE_VERSION "1.0.0"
#endif

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    modFunction::MarkAsForm(this);
    setWindowTitle(QStringLiteral("关于 ") + applicationTitle());
    setWindowFlags(
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    // Expanding keeps the aspect ratio and makes the shorter side 96. For example, 192x128 becomes
    // 144x96, and copy then keeps the left 96x96, cutting off the rest.
    picIcon->setPixmap(EstatePicture::render()
                           .scaled(QSize(96, 96), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                           .copy(0, 0, 96, 96));
    picIcon->setFrameShape(QFrame::Box);

    lblTitle = new QLabel(applicationTitle(), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    // Scales from the inherited size, so a 9-point font becomes a 13.5-point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);

    lblVersion = new QLabel(QStringLiteral("版本 ") + versionText(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    lblDescription = new QLabel(QStringLiteral("本系统供翠湖苑小区物业管理处日常使用,"
                                               "登记楼房、房屋、业主等基本信息,"
                                               "按月录入和查询物业费、水费、电费、卫生费等各项费用,"
                                               "并可打印收费明细和业主账单。"),
        this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    lblDisclaimer = new QLabel(QStringLiteral("注意:本程序仅供本小区物业管理处内部使用。"
                                              "请定期使用“系统数据备份”保存数据,"
                                              "因操作不当、设备故障或未及时备份造成的数据丢失,"
                                              "开发者不承担责任。"),
        this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // Without this, System Info would become the default button whenever it had the focus, and
    // Enter would start it instead of closing the box.
    cmdSysInfo->setAutoDefault(false);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addSpacing(8);
    texts->addWidget(lblDescription);
    texts->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    buttons->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblDisclaimer, 1);
    bottom->addSpacing(12);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(bottom);
    // Word-wrapped labels have no natural width. Pinning both to 360 fixes where the text wraps,
    // and so fixes the height that the fixed-size layout gives the box.
    lblDescription->setFixedWidth(360);
    lblDisclaimer->setFixedWidth(360);
    // A fixed dialog: it keeps the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // "确定" is also the cancel button: Esc lands in reject(), which closes the box as OK does.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::showSystemInfo);
}

QString frmAbout::applicationTitle()
{
    return QStringLiteral("翠湖苑小区物业管理系统");
}

QString frmAbout::versionText()
{
    return QStringLiteral(ESTATE_VERSION);
}

// findExecutable searches the PATH. The first name found decides the result: if that program fails
// to start, the later names are not tried.
bool frmAbout::startSystemInfo()
{
    // The desktops' own system-information programs, most specific first.
    const QStringList candidates {
        QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter")};
    for (const QString& name : candidates) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty())
            return QProcess::startDetached(program, {});
    }
    return false;
}

void frmAbout::showSystemInfo()
{
    // A false result covers both no program found and a program that failed to start; either way
    // the user gets the same message.
    if (!startSystemInfo())
        modFunction::ShowMessage(QStringLiteral("此时系统信息不可用"), 64, this);
}

#include "moc_frmAbout.cpp"
