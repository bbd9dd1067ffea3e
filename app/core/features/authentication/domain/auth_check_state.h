#pragma once

// Where the station goes at start: no saved sign-in, signed in, or signed in with the printing
// service running when it last stopped.
enum class AuthCheckState
{
    none,
    logIn,
    onService,
};
