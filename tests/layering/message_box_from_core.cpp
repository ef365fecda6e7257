// A file of the core that shows a message box, the window's own function declared by hand so that
// no header stops it. It is linked as a library of the core by the layering test, which passes only
// when the linker refuses the call it cannot resolve.
#include <QString>

class QWidget;

namespace MessageBox {
enum class Icon { None, Information, Critical, Question };
void show(QWidget* parent, Icon icon, const QString& text);
} // namespace MessageBox

void refuseWithABox()
{
    MessageBox::show(nullptr, MessageBox::Icon::Critical, QStringLiteral("refused"));
}
