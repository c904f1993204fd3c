#pragma once
// The display filter by maintenance areas: a condition on the vector layer's object fields that
// admits every object off level 210 and, on level 210, the surfaces of the chosen areas:
// "((Level<>210))or(((Level=210))and((Specif=5)or(Specif=7)))" for the areas 5 and 7.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace korvi {

// The areas of a filter text: the numbers after each "(Specif=" up to the next ")". An item that
// is no whole 32-bit number is refused (false, Ids then as far as read): the filter is not one of
// ours, and it is not taken apart into something else.
bool UdrzbaFiltrIds(std::string_view Filtr, std::set<std::int32_t>& Ids);
// The filter of the areas in ascending order; empty for none.
std::string UdrzbaFiltrText(const std::set<std::int32_t>& Ids);

}  // namespace korvi
