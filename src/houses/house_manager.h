// The house market: at the start of every house selection it prices each house of the street
// around the customer's budget and wanted bedrooms, so that one house always suits them and
// the others are decoys, builds the pool of houses to offer and opens the selection.
//
//   HouseManager::Instance()->OpenHouseSelect(profile->Budget, profile->Bedrooms);
//   HouseManager::Instance()->OpenInteriorDecorator();     // when design begins
//
// Prices use the engine's shared random source in a fixed draw order and single-precision
// arithmetic throughout, so a seed replays the same street. A single-instance scene
// component; it owns the pool's weak handles only.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/core/object.h"

namespace openhouse {

class House;
class HouseSelect;

class HouseManager final : public Component {
    OPENHOUSE_TYPE(HouseManager)
public:
    Handle<HouseSelect> houseSelect;
    std::vector<Handle<House>> houses;  // every house of the street, in list order
    std::deque<Handle<House>> profileSelectionPool;

    static HouseManager* Instance();
    HouseSelect* GetHouseSelect() const { return houseSelect.Get(); }

    void Awake() override;

    void OpenHouseSelect(int32_t houseCostTarget, int32_t houseBedroomTarget);
    void CloseHouseSelect();
    void OpenInteriorDecorator();
    void CloseInteriorDecorator();
    // Rebuilds the pool for the current customer and the selection's number of plots.
    void ResetPool();
    // The same for given wishes and plot count.
    void BuildPool(int32_t customerBudget, int32_t customerBedrooms, int32_t plotCount);
    // Takes the front house out of the pool; null (and logged) when the pool is empty.
    House* GetRandomProfile();

    // The three ways a house is priced.
    enum class Kind : int32_t { Matching, SmallDecoy, DearDecoy };
    // Cost from a drawn factor: factor * target / 100000 rounded (down for the matching
    // house, to nearest-even for decoys), times 100000.
    static int32_t CostFor(Kind kind, float factor, int32_t costTarget);
    // Bedrooms from a drawn factor: up for the matching house, down for decoys.
    static int32_t BedroomsFor(Kind kind, float factor, int32_t bedroomTarget);
    // Prices every house in list order from the shared random source; returns the index of
    // the matching house (-1 for an empty list). Null entries are skipped but still draw.
    static int32_t PriceHouses(const std::vector<House*>& street, int32_t houseCostTarget,
                               int32_t houseBedroomTarget);
    // Whether a house suits wishes: within the budget and with enough bedrooms.
    static bool Suits(const House& house, int32_t customerBudget, int32_t customerBedrooms);

private:
    std::vector<House*> LiveHouses() const;
    void TraceHouses(int32_t matchingIndex) const;
};

}  // namespace openhouse
