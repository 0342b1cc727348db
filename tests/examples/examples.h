// The bundled examples: each demo file's first line is the command, the rest the answers.
#pragma once
#include <string>

#include "tests/support/support.h"

namespace vorn::test {

inline const std::string EXAMPLES = std::string(VORN_TEST_SOURCE_DIR) + "/data/examples/";

// The text of a demo file after its command line.
inline std::string demo_answers(const std::string& demo) { return demo.substr(demo.find('\n') + 1); }

}  // namespace vorn::test
