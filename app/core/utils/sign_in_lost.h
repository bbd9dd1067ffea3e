#pragma once

#include <stdexcept>

// The server no longer accepts the station's sign-in: it answered 401. Recognised by its type,
// never by the words of a message; its text is the console line the station has always written.
class SignInLost final : public std::runtime_error
{
public:
    SignInLost() : std::runtime_error("Exception: 401 Unauthorized: Request FAILED") {}
};
