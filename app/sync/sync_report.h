#pragma once

// What one exchange with a trusted device moved.
struct SyncReport {
    int pulled = 0; // rows received and applied here
    int pushed = 0; // rows the other device accepted
    int media = 0;  // media files fetched from the other device
    int ties = 0;   // rows with the same clock stamp but different content

    friend bool operator==(const SyncReport &, const SyncReport &) = default;
};
