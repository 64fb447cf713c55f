#pragma once
#include "app/ClientOptions.h"

// Without a window, prints what the screens show (toasts, dialogs, progress
// lines) so a headless run reads like the reader's view of it.
class HeadlessNarrator {
public:
    explicit HeadlessNarrator(const ClientOptions& options);
    ~HeadlessNarrator();
};
