#pragma once
// Failure types shared by every layer: an ordinary error that the application's
// handler shows, and the silent abort that ends an action without a message.
#include <QString>
#include <stdexcept>

namespace orvex {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A rule that already showed its own message ends the action with this; no handler shows it.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace orvex
