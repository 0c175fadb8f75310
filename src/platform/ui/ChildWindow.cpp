#include "platform/ui/ChildWindow.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace ui {

void closeWindow(QWidget *window)
{
    for (QWidget *p = window->parentWidget(); p; p = p->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
            sub->close();
            return;
        }
    }
    window->close();
}

} // namespace ui
