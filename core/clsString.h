/*
 * Wraps a text in an object that can be shared by pointer.
 */
#pragma once

#include <QString>

#include <memory>

// One boxed text.
class clsString {
public:
    clsString() = default;
    explicit clsString(QString value) : Value(std::move(value)) {}

    QString Value;

    std::shared_ptr<clsString> Copy() const { return std::make_shared<clsString>(Value); }
};
