#pragma once
#include <cstdint>
#include <span>

// Which server a command goes to.
enum class eCommandBase {
    Game,  // SYSTEM_DEFINE::GetGameUrl()
    Login, // SYSTEM_DEFINE::GetLoginUrl()
    Check, // a version-check address + "/api/v2"
};

// How the caller reads the answer.
enum class eAnswerKind {
    AllSuccess, // typed callback, code 1 and data present
    Success,    // typed callback, code 1
    Back,       // only the back message carries it
    NotRead,    // nobody reads it
};

// How the request is sent.
enum class eSendKind {
    Plain,   // Send(mono, false): network check, no indicator
    Loading, // Send(mono, true): network check and the loading indicator
    Direct,  // straight through the caller's base: no check, no indicator
};

// One row of the command catalogue.
struct CommandInfo {
    int cmd = 0;
    eCommandBase base = eCommandBase::Game;
    eAnswerKind answer = eAnswerKind::AllSuccess;
    uint16_t backId = 0;
    bool autoRetry = false;
    eSendKind send = eSendKind::Plain;
};
