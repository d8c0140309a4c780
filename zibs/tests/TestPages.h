#pragma once
// A project for asset tests: a kind with 1000 units per inch and no layout
// screen, so its pages are given by hand.

#include "zibs/pages/Asset.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"

namespace zibs::test {

class TestProject : public Project {
public:
    explicit TestProject(int32_t kind = 0) { SetKindValues(kind, 1000); }
};

} // namespace zibs::test
