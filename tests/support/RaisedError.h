#pragma once

#include "core/VanError.h"
#include "tests/support/PrintQt.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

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
