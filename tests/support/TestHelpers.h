#pragma once

#include "core/VanError.h"

#include <functional>

// The number of the VanError that f raises, 0 when none; its source too when asked.
inline qint32 errorOf(const std::function<void()>& f, QString* source = nullptr)
{
    try {
        f();
    } catch (const VanError& e) {
        if (source)
            *source = e.Source;
        return e.Number;
    }
    return 0;
}
