#pragma once

#include <QApplication>

// The program's application object. Every window event handler ends its own
// error chain; this is the last stop for an error that a handler let through:
// it is shown in the error window and the program goes on, where an
// exception leaving Qt's event delivery would end the program and lose what
// the user typed. An error raised because the program is ending (9040) is
// part of the orderly end and passes silently. A window is not deleted while
// one of its own events is being handled (see WindowsInUse).
class ProgramApplication : public QApplication {
public:
    ProgramApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    // The session manager's quit (the desktop session ends now) runs the
    // system's end: nobody is asked, each record lock goes back.
    bool event(QEvent* event) override;
};
