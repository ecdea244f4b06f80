#pragma once
// Failure types shared by every layer: an ordinary error that the application's
// handler shows, and the silent abort that ends an action without a message.
#include <QString>
#include <stdexcept>

namespace orvex {

class Error : public std::runtime_error {
public:
    // what() is a C string: a NUL inside the message is written as "\0" so that nothing after it is lost.
    explicit Error(const QString& message) : std::runtime_error(visible(message).toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }

private:
    static QString visible(QString m) { return m.replace(QChar(u'\0'), QLatin1String("\\0")); }
};

// A rule that already showed its own message ends the action with this; no handler shows it.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace orvex
