// The house market: pricing the street around the customer's wishes and the selection pool.
#include "houses/house_manager.h"

#include <algorithm>
#include <cmath>

#include "customers/client.h"
#include "customers/customer_profile.h"
#include "flow/game_manager.h"
#include "houses/house.h"
#include "houses/house_select.h"
#include "houses/plot.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/type_builder.h"
#include "platform/services/trace.h"
#include "presentation/misc_utility.h"
#include "presentation/singleton.h"

namespace openhouse {

// Prices the street's houses around a customer's budget and wanted bedrooms, then hands over to
// the selection screen. OpenHouseSelect drives the sequence: PriceHouses writes Cost and Bedrooms
// into the houses, TraceHouses records them, and HouseSelect::Populate calls back into ResetPool
// and BuildPool before OpenSelect shows the result. The order matters because BuildPool judges
// houses by the values that pricing has just stored. The interior calls are passed on to whichever
// plot the selection has in focus.
OPENHOUSE_REGISTER(HouseManager, Component) {
    r.Field("houseSelect", &HouseManager::houseSelect).Required();
    r.Field("houses", &HouseManager::houses).NonEmpty();
    r.Operation("CloseHouseSelect", &HouseManager::CloseHouseSelect);
    r.Operation("OpenInteriorDecorator", &HouseManager::OpenInteriorDecorator);
    r.Operation("CloseInteriorDecorator", &HouseManager::CloseInteriorDecorator);
    r.Operation("ResetPool", &HouseManager::ResetPool);
}

namespace {
constexpr int32_t kPriceStep = 100000;  // dollars: prices are whole multiples of this
constexpr float kPriceStepF = 100000.0f;

// Every intermediate is stored to a volatile float so that neither wider registers nor a
// fused multiply-add can change a rounding that decides a price.
int32_t ToPriceSteps(float factor, int32_t costTarget, HouseManager::Kind kind) {
    volatile float target = static_cast<float>(costTarget);
    volatile float product = factor * target;
    volatile float quotient = product / kPriceStepF;
    const float q = quotient;
    // Flooring keeps the matching price from rounding up past the budget: a target of 350000 with
    // factor 1.0 gives 3.5 steps, hence 300000, where nearest would give 400000. Decoys have no
    // such limit, and their ties go to the even step, so 2.5 becomes 2.
    const float rounded = kind == HouseManager::Kind::Matching ? std::floor(q) : std::nearbyint(q);
    return static_cast<int32_t>(rounded);
}
}  // namespace

HouseManager* HouseManager::Instance() {
    return Singleton<HouseManager>::Get();
}

void HouseManager::Awake() {
    Singleton<HouseManager>::Register(this);
}

int32_t HouseManager::CostFor(Kind kind, float factor, int32_t costTarget) {
    const int32_t steps = ToPriceSteps(factor, costTarget, kind);
    // 32-bit multiplication that wraps rather than being undefined for absurd budgets.
    return static_cast<int32_t>(static_cast<uint32_t>(steps) * static_cast<uint32_t>(kPriceStep));
}

int32_t HouseManager::BedroomsFor(Kind kind, float factor, int32_t bedroomTarget) {
    volatile float target = static_cast<float>(bedroomTarget);
    volatile float product = factor * target;
    const float p = product;
    // For three wanted bedrooms, a matching factor of 1.1 gives 3.3 and so 4 rooms, while a small
    // decoy's 0.9 gives 2.7 and so 2. Rounding the other way could leave the matching house short.
    return static_cast<int32_t>(kind == Kind::Matching ? std::ceil(p) : std::floor(p));
}

int32_t HouseManager::PriceHouses(const std::vector<House*>& street, int32_t houseCostTarget,
                                  int32_t houseBedroomTarget) {
    const auto count = static_cast<int32_t>(street.size());
    // An empty street returns before any draw, so it leaves the shared random sequence where it
    // was.
    if (count == 0) return -1;
    const int32_t matching = EngineRandom::Range(0, count);
    for (int32_t i = 0; i < count; ++i) {
        Kind kind = Kind::Matching;
        float costFactor = 0, bedroomFactor = 0;
        if (i == matching) {
            costFactor = EngineRandom::Range(0.6f, 1.0f);
            bedroomFactor = EngineRandom::Range(1.1f, 1.75f);
        } else {
            // A decoy draws three times, for its kind, cost and bedrooms, while the matching house
            // draws twice. Adding, removing or reordering a draw changes every later value for the
            // same seed.
            kind = EngineRandom::Range(0, 2) == 1 ? Kind::SmallDecoy : Kind::DearDecoy;
            if (kind == Kind::SmallDecoy) {
                costFactor = EngineRandom::Range(0.6f, 2.5f);
                bedroomFactor = EngineRandom::Range(0.6f, 0.9f);
            } else {
                costFactor = EngineRandom::Range(1.1f, 2.5f);
                bedroomFactor = EngineRandom::Range(0.6f, 1.25f);
            }
        }
        House* house = street[static_cast<size_t>(i)];
        // Checked only after the draws, so a missing house does not shift the values given to the
        // houses behind it.
        if (!house) continue;
        house->Cost = CostFor(kind, costFactor, houseCostTarget);
        house->Bedrooms = BedroomsFor(kind, bedroomFactor, houseBedroomTarget);
    }
    return matching;
}

bool HouseManager::Suits(const House& house, int32_t customerBudget, int32_t customerBedrooms) {
    // Both limits are inclusive: a house costing exactly the budget, with exactly the wanted
    // bedrooms, suits.
    return customerBudget >= house.Cost && house.Bedrooms >= customerBedrooms;
}

// Missing houses stay in the result as null, so that an index returned by PriceHouses still points
// at the same entry of houses in TraceHouses.
std::vector<House*> HouseManager::LiveHouses() const {
    std::vector<House*> street;
    street.reserve(houses.size());
    for (auto& h : houses) street.push_back(h.Get());
    return street;
}

void HouseManager::OpenHouseSelect(int32_t houseCostTarget, int32_t houseBedroomTarget) {
    const int32_t matching = PriceHouses(LiveHouses(), houseCostTarget, houseBedroomTarget);
    TraceHouses(matching);
    if (HouseSelect* select = houseSelect.Get()) {
        select->Populate();
        select->OpenSelect();
    }
}

void HouseManager::TraceHouses(int32_t matchingIndex) const {
    // Leaves early so the nested search through houses and plots is skipped when nothing records
    // it.
    if (!Trace::IsOpen()) return;
    const HouseSelect* select = houseSelect.Get();
    for (size_t i = 0; i < houses.size(); ++i) {
        const House* house = houses[i].Get();
        if (!house) continue;
        // The plot the player browses to; the list position when no plot holds the house.
        int32_t plot = static_cast<int32_t>(i);
        if (select) {
            for (size_t p = 0; p < select->plots.size(); ++p) {
                const Plot* candidate = select->plots[p].Get();
                if (candidate && candidate->house.Get() == house) plot = static_cast<int32_t>(p);
            }
        }
        Trace::Write("house", {{"plot", plot},
                               {"cost", house->Cost},
                               {"bedrooms", house->Bedrooms},
                               {"matching", static_cast<int32_t>(i) == matchingIndex}});
    }
}

void HouseManager::CloseHouseSelect() {
    if (HouseSelect* select = houseSelect.Get()) select->CloseSelect();
}

void HouseManager::OpenInteriorDecorator() {
    HouseSelect* select = houseSelect.Get();
    if (!select) return;
    if (Plot* plot = select->CurrentPlot()) plot->SetAsFocus();
    select->OpenInteriorDecorator();
}

void HouseManager::CloseInteriorDecorator() {
    if (HouseSelect* select = houseSelect.Get()) select->CloseInteriorDecorator();
}

void HouseManager::ResetPool() {
    GameManager* level = GameManager::Instance();
    const Client* client = level ? level->CurrentClient.get() : nullptr;
    const CustomerProfile* profile = client ? client->Profile.Get() : nullptr;
    // Without a customer the pool keeps its previous content.
    if (!profile) {
        Log::Error("No customer to offer houses to");
        return;
    }
    const HouseSelect* select = houseSelect.Get();
    BuildPool(profile->Budget, profile->Bedrooms, select ? select->PlotCount() : 0);
}

void HouseManager::BuildPool(int32_t customerBudget, int32_t customerBedrooms, int32_t plotCount) {
    House* fitting = nullptr;
    for (auto& h : houses) {
        House* house = h.Get();
        // Tests the stored prices instead of relying on the matching index, so BuildPool also
        // works when called apart from pricing. The first suitable house in list order wins.
        if (house && Suits(*house, customerBudget, customerBedrooms)) {
            fitting = house;
            break;
        }
    }
    std::vector<Handle<House>> offer = MiscUtility::Shuffled(houses);
    if (fitting) {
        // The fitting house is taken out before the cut and put back after it, so the cut cannot
        // drop it. With five houses and three plots, the four others are cut to two and the pool
        // ends with three. The search finds it because it came from the same list that was
        // shuffled.
        offer.erase(std::find(offer.begin(), offer.end(), fitting));
        // The clamp matters because a negative count cast to size_t would become huge and disable
        // the cut. With zero plots the pool still holds the fitting house.
        const auto others = static_cast<size_t>(std::max(plotCount - 1, 0));
        if (offer.size() > others) offer.resize(others);
        offer.emplace_back(fitting);
    } else {
        // No house suits (an empty street, or a budget too large for single precision):
        // offer a plot's worth of houses anyway.
        const auto all = static_cast<size_t>(std::max(plotCount, 0));
        if (offer.size() > all) offer.resize(all);
    }
    profileSelectionPool.assign(offer.begin(), offer.end());
}

// Draws nothing itself: the order was fixed by the shuffle in BuildPool, and a fitting house comes
// out last. An entry whose house no longer exists is still removed and returned as null, without a
// log line.
House* HouseManager::GetRandomProfile() {
    if (profileSelectionPool.empty()) {
        Log::Error("Selection pool empty");
        return nullptr;
    }
    House* front = profileSelectionPool.front().Get();
    profileSelectionPool.pop_front();
    return front;
}

}  // namespace openhouse
