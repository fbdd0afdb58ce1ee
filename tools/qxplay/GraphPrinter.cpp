/*
 * Prints a graph snapshot as text, one block per filter with its pins beneath. The filters are
 * first put into an order that follows the connections from output to input, by a breadth-first
 * walk over the peer indexes stored in the snapshot. The printing then only reads the records and
 * asks the graph nothing.
 */
#include "GraphPrinter.h"

#include <cstdio>
#include <vector>

#include "MediaTypeText.h"
#include "Text.h"

namespace qxplay {

namespace {

// A filter for which this is false can start a walk, even when it has no pins at all.
bool HasConnectedInput(const FilterRecord& filter) {
    for (const PinRecord& pin : filter.pins)
        if (!pin.IsOutput() && pin.IsConnected()) return true;
    return false;
}

// Sources first, then each filter after the one that feeds it, so the graph reads downstream;
// the graph manager's own enumeration order says nothing.
std::vector<size_t> DownstreamOrder(const GraphSnapshot& snapshot) {
    // With filters enumerated as renderer 0, decoder 1, source 2 and links 2 -> 1 -> 0, only 2
    // lacks a connected input, so the result is 2, 1, 0.
    const size_t count = snapshot.filters.size();
    std::vector<bool> placed(count, false);
    std::vector<size_t> order;
    auto visit = [&](size_t start) {
        std::vector<size_t> queue{start};
        placed[start] = true;
        for (size_t at = 0; at < queue.size(); ++at) {
            order.push_back(queue[at]);
            for (const PinRecord& pin : snapshot.filters[queue[at]].pins) {
                if (!pin.IsOutput() || pin.peerFilter < 0) continue;
                size_t next = static_cast<size_t>(pin.peerFilter);
                if (!placed[next]) {
                    // Marked when queued, not when listed, so a filter reached over two links is
                    // queued once and a cycle ends.
                    placed[next] = true;
                    queue.push_back(next);
                }
            }
        }
    };
    for (size_t i = 0; i < count; ++i)
        if (!placed[i] && !HasConnectedInput(snapshot.filters[i])) visit(i);
    // Whatever is left sits on a cycle or hangs from a filter outside the snapshot.
    for (size_t i = 0; i < count; ++i)
        if (!placed[i]) visit(i);
    return order;
}

}  // namespace

void PrintGraph(const GraphSnapshot& snapshot) {
    std::printf("Graph: %u filters\n", static_cast<unsigned>(snapshot.filters.size()));
    for (size_t index : DownstreamOrder(snapshot)) {
        const FilterRecord& filter = snapshot.filters[index];
        std::printf("  \"%s\" %s\n", Utf8(filter.name).c_str(), GuidText(filter.clsid).c_str());
        for (const PinRecord& pin : filter.pins) {
            std::printf("    %-3s \"%s\"", pin.IsOutput() ? "out" : "in", Utf8(pin.name).c_str());
            if (pin.IsConnected())
                std::printf(" %s %s  [%s]\n", pin.IsOutput() ? "->" : "<-", snapshot.PeerText(pin).c_str(),
                            MediaTypeText(pin.connection.Get()).c_str());
            else
                std::printf(" (unconnected)\n");
        }
    }
}

}  // namespace qxplay
