#pragma once

// Image files by bare name in the images folder of the store, video files in
// its videos folder.
class ImageStore {
public:
    // Makes sure the images folder exists. Needs an open store.
    static void warmUp();
};
