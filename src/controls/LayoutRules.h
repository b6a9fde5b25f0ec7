#pragma once

#include <QSize>

class QLabel;
class QString;
class QWidget;

// The resize rules of the register windows, which are stated in twips and in the window's outer
// size (border and caption included), as the windows were designed.
namespace LayoutRules {

// The window's outer size in pixels: the frame the main window gives a child window, or the
// window's own frame when it stands alone.
QSize outerSize(const QWidget* form);

enum class RightEdge {
    AsDesigned, // width = window width - 500 twips, wherever the list starts
    KeepInside, // and never past the window's right edge, for a list that does not start at the left
};

// The list or grid under the toolbar: top = toolbar top + toolbar height; width = window width
// - 500 twips; height = window height - toolbar top - 1000 twips. The toolbar's position is taken
// within the form, whatever frame holds it. Each of the three is set on its own; one that comes
// out negative (a window made very small or minimised) is skipped and keeps its value. The left
// edge is not changed.
void placeBelowToolbar(
    QWidget* target, const QWidget* toolbar, const QWidget* form, RightEdge right = RightEdge::AsDesigned);

// A field's caption, named for the tests and the accessibility tools, whose mnemonic and click
// lead to the field.
QLabel* caption(QWidget* parent, const QString& text, const char* name, QWidget* field);

} // namespace LayoutRules
