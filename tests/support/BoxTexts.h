#pragma once

#include <string>
#include <vector>

#include "headless/HeadlessHost.h"

// The texts of the boxes the host has shown, in order, for readable comparisons.
inline std::vector<std::string> BoxTextsOf(const HeadlessHost& host) {
    std::vector<std::string> texts;
    for (const BoxRequest& box : host.boxes)
        texts.push_back(box.text);
    return texts;
}
