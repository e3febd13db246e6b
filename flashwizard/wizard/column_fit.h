#pragma once
// Keeps the given columns of a list at least as wide as every text they have
// held, so that no Neuron ID, program ID or status is cut short where the
// list has the room (their own widths, controls::ListView). Each changed cell
// is measured once, as the list's delegate lays it out; columns only grow.
#include <initializer_list>

namespace controls {
class ListView;
}

namespace wizard {

void KeepColumnsWhole(controls::ListView* list, std::initializer_list<int> columns);

}  // namespace wizard
