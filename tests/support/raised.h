#pragma once
// What a step raised, for the tests that check the error a step ends in.

#include <string>

#include "platform/errors.h"

// The message of the AppError the step raised, or "" when it raised none.
template <typename Step>
std::string Raised(Step step)
{
    try {
        step();
    } catch (const AppError& e) {
        return e.Message();
    }
    return "";
}
