// A hook tap that keeps every hand-over as one line "hook(arg,arg,...)"; byte-buffer
// arguments are kept as given. Installed for the lifetime of the recorder.
#pragma once

#include "workspace/workspace.h"

#include <string>
#include <vector>

namespace gryvane_test {

struct HookRecorder : workspace::HookTap {
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    HookRecorder() { workspace::hook_tap = this; }
    ~HookRecorder() override { workspace::hook_tap = nullptr; }
    void called(const std::string &hook, const std::vector<std::string> &args) override {
        calls.push_back({hook, args});
        std::string line = hook + "(";
        for (size_t k = 0; k < args.size(); k++) line += (k ? "," : "") + args[k];
        lines.push_back(line + ")");
    }
    // The lines of one hook, in call order.
    std::vector<std::string> of(const std::string &hook) const {
        std::vector<std::string> out;
        for (const std::string &l : lines)
            if (l.compare(0, hook.size() + 1, hook + "(") == 0) out.push_back(l);
        return out;
    }
};

}  // namespace gryvane_test
