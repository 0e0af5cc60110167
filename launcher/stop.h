// The installer's failure: the message is shown to the user as it is.
#pragma once
#include <stdexcept>
#include <string>

struct Stop : std::runtime_error {
    explicit Stop(const std::string &message) : std::runtime_error(message) {}
};
