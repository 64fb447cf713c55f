#pragma once
#include "story/ContentRecords.h"

// Told by an option toggle when the reader marks or unmarks its option.
class IOptionSelectListener {
public:
    virtual ~IOptionSelectListener() = default;
    virtual void OnOptionSelect(const JOption& option) = 0;
    virtual void OnOptionUnSelect(const JOption& option) = 0;
};
