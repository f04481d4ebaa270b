#pragma once

#include "core/VanError.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

// Texts in failure messages as text, not as arrays of characters.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// The whole error f raises; the test fails when it raises none.
template <class F>
VanError raisedBy(F&& f)
{
    try {
        f();
    } catch (const VanError& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return VanError(0, {});
}
