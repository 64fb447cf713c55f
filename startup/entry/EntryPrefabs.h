#pragma once

// The widget trees of the start-up screens: the entry splash, the download
// panel and the error reporter, registered as panel templates.
class EntryPrefabs {
public:
    static void Register();
};
