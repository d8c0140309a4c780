#pragma once
// A safe file whose writes fail once a budget of bytes is spent, as a full
// disc or a pulled medium would: the bytes up to the budget are written, then
// the error word holds a write fault. The budget counts every byte written,
// the lengths a chunk writer writes back into a head included. Tests of
// savers use it to check that a save failing at any byte leaves the old file.

#include "foundation/UUSafeFile.h"

#include <cstdint>

class FailingSafeFile : public UUSafeFile {
public:
    explicit FailingSafeFile(int64_t budget) : fBudget(budget) {}
    bool Write(const void* buffer, int32_t n) override {
        if (!IsGood()) return false;
        if (fWritten + n > fBudget) {
            const auto part = static_cast<int32_t>(fBudget - fWritten);
            if (part > 0) UUSafeFile::Write(buffer, part);
            fWritten = fBudget;
            SetError(kUUErrorWriteFault);
            return false;
        }
        fWritten += n;
        return UUSafeFile::Write(buffer, n);
    }

private:
    int64_t fBudget;
    int64_t fWritten = 0;
};
