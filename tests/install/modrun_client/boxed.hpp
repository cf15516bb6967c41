#pragma once

#include <map>

#include <zelbase/Lazy.hpp>

// The size of m, read through a pooled box that holds it as a deferred value (ready, or
// deferred when `deferred`).
int boxedSize(const std::map<int, int>& m, bool deferred);
