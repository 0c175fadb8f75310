// A box on a real desktop, as the operator reads and copies it: its text is
// shown as plain text, a long name of characters beyond 16 bits wraps inside
// the box, and what is selected with the mouse and copied with Ctrl+C is,
// pasted into another program, the text itself, nothing added for the breaks.

#include "VirtualDesktop.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// What another program on the display pastes from a selection ("CLIPBOARD",
// what Ctrl+C copied; "PRIMARY", what the mouse selected), asked on a
// connection of its own while this program answers.
QString pasted(const char *selection)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const auto closing = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c))
        return q("(sem conexão com a tela)");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t property = atom(c, "QVTESTE_COLADO");
    xcb_convert_selection(c, window, atom(c, selection), atom(c, "UTF8_STRING"), property,
                          XCB_CURRENT_TIME);
    xcb_flush(c);
    bool notified = false;
    const bool answered = QTest::qWaitFor(
        [&] {
            while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
                notified = notified || (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
                std::free(e);
            }
            return notified;
        },
        qvtest::kEventWaitMs);
    if (!answered)
        return q("(a seleção não foi entregue)");
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, property, XCB_ATOM_ANY, 0, 1 << 20), nullptr),
        &std::free);
    if (!reply)
        return q("(nada foi colado)");
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

} // namespace

TEST(BoxOnTheDesktop, WhatIsSelectedWithTheMouseAndCopiedIsTheTextItself)
{
    QV_REQUIRE_DESKTOP();
    const QString casa = q("\U0001F3E0");
    const auto missing = [](const QString &folder) {
        return q("A pasta de dados %1 não existe. Confira se o compartilhamento do escritório "
                 "está disponível nesta estação. Sistema Encerrado !")
            .arg(folder);
    };
    const struct
    {
        const char *name;
        QString text;
        const char *shownBy; // the widget that shows it
    } cases[] = {
        {"a name like markup", missing(q("/srv/<b>negrito</b>&amp;")), "qt_msgbox_label"},
        {"a long name",
         missing(q("/srv/Condomínio ") + QString(90, u'd') + casa + QString(60, u'e') + q("e\u0301")
                 + QString(70, u'f') + casa),
         "msgBoxText"},
    };
    ui::setUnattended(false);
    const auto restore = qScopeGuard([] { ui::setUnattended(true); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString copied, selected, failure;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The box's own text where the program put one, else its label.
            QWidget *shown = box ? box->findChild<QTextEdit *>(q("msgBoxText")) : nullptr;
            if (box && (!shown || !shown->isVisible()))
                shown = box->findChild<QLabel *>(q("qt_msgbox_label"));
            if (!shown || !qvtest::waitForActive(box) || !qvtest::roundTrip()) {
                failure = q("a caixa não apareceu");
            } else {
                // From before the first character to past the last one.
                QWidget *area = qobject_cast<QTextEdit *>(shown)
                                    ? qobject_cast<QTextEdit *>(shown)->viewport()
                                    : shown;
                const QRect r = area->rect();
                if (!qvtest::dragAt(area->mapToGlobal(r.topLeft() + QPoint(1, 3)),
                                    area->mapToGlobal(r.bottomRight() - QPoint(1, 3)))
                    || !qvtest::roundTrip() || !qvtest::typeKeys({q("ctrl+c")})
                    || !qvtest::roundTrip())
                    failure = q("xdotool falhou");
                selected = pasted("PRIMARY");
                copied = pasted("CLIPBOARD");
            }
            if (box)
                box->button(QMessageBox::Ok)->click();
        });
        ui::msgCritical(c.text, q("Erro Fatal"));
        EXPECT_EQ(failure.toStdString(), "");
        EXPECT_EQ(copied.toStdString(), c.text.toStdString());
        EXPECT_EQ(selected.toStdString(), c.text.toStdString());
    }
}
