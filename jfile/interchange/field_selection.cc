/*
 * Filters a field selection down to the entries that name a field, keeping their order.
 */
#include "jfile/interchange/field_selection.h"

namespace jf {

std::vector<int32_t> SelectedFields(const std::vector<int32_t>& selection) {
  std::vector<int32_t> fields;
  for (int32_t f : selection) {
    // Only 0 is dropped; duplicates and negative numbers pass through unchanged.
    if (f != 0) fields.push_back(f);
  }
  return fields;
}

}  // namespace jf
