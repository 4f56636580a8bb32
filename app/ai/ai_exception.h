#pragma once

#include "app/common/app_error.h"

// The one failure of the AI client: its message is written for display in
// the interface language, and its text form is that message alone.
class AiException : public AppError {
public:
    using AppError::AppError;
};
