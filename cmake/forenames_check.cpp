// Compiled when the toy is configured: the generated header's static_asserts
// hold the build's forenames to the one rule for forenames.
#include "forenames.h"

int main() { return pobo::kBuiltForename1[0] + pobo::kBuiltForename2[0] > 0 ? 0 : 1; }
