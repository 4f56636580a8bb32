#pragma once

#include "app/common/app_error.h"

// The models folder cannot be chosen, created or written. It is a problem of
// the folder (permissions, a file in its place, a full disk), not of a pack:
// downloading again does not help until the folder is fixed, so it is shown
// as a folder problem rather than as a failed download.
class ModelsFolderError : public AppError {
public:
    using AppError::AppError;
};
