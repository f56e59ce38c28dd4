// SPDX-License-Identifier: GPL-2.0-or-later
// A terminal that is slow to start: while the session is being started the
// shell's windows go on painting.
#include "ses/sessiontest.h"

#include <os2/os2.h>

#include <gtest/gtest.h>

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <fstream>

using namespace testing_ses;

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Watches the events of whatever object it is installed on and counts those of type Paint. It
    // returns false so that the widget still gets the event and really paints.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(SessionTest, WindowsPaintWhileATerminalIsSlowToStart)
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, NULLHANDLE);
    // Ends the message queue and then the anchor block on every way out, including the return a
    // failed ASSERT makes further down.
    struct Pm {
        HAB hab;
        HMQ hmq;
        ~Pm()
        {
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        }
    } pm { hab, hmq };
    std::string tool = probe_.substr(0, probe_.rfind('/') + 1) + "fault_tool";
    std::string release = file("terminal-may-start");
    setenv("DISPLAY", ":7319", 1);
    setenv("OS2_TERMINAL", (tool + " slowterminal " + release).c_str(), 1);

    ULONG id = 0;
    int paintsDuringStart = 0;
    {
        QWidget window;
        PaintCounter counter;
        window.installEventFilter(&counter);
        window.resize(200, 100);
        window.show();
        // The terminal may start once the window has painted during the start.
        bool starting = false;
        int paintsAtStart = 0;
        QTimer repaint;
        // No event loop runs between starting the timer and calling start(), so these ticks come
        // only if start() itself lets Qt events through. With 1 paint counted at the start, the
        // file is written once the count reaches 4; if painting stalled, this would not release
        // the terminal.
        QObject::connect(&repaint, &QTimer::timeout, [&] {
            window.update();
            if (starting && counter.paints > paintsAtStart + 2)
                std::ofstream(release) << "go\n";
        });
        repaint.start(10);
        paintsAtStart = counter.paints;
        starting = true;
        id = start("exit 6");
        starting = false;
        paintsDuringStart = counter.paints - paintsAtStart;
    }
    // Cleared before the first ASSERT after the start, so that a failure does not leave the
    // variables to later tests.
    unsetenv("OS2_TERMINAL");
    unsetenv("DISPLAY");

    ASSERT_NE(id, 0u) << lastError();
    EXPECT_GT(paintsDuringStart, 2);
    Element element = readElement();
    ASSERT_EQ(element.rc, NO_ERROR);
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, 6);
}

} // namespace
