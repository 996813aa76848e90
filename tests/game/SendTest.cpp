/*
 * Exercises a message bus on which callbacks register per message type and a send calls them in
 * turn with an array of values. Most tests register the fixture's three listeners, which write
 * their names into one shared journal, so the order of calls can be compared as a list. The harder
 * cases change the bus from inside a listener: a dispatch keeps to the listeners it started with,
 * and changes count from the next send. The bus is a singleton, so it is reset around each test.
 */
#include "game/core/Send.h"

#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace game;

namespace {

// A listener that records its calls in a shared journal and may run an action on each one.
struct Listener {
    std::string name;
    // Shared by all listeners of a test, because separate records could not show who was called
    // first.
    std::vector<std::string>* journal;
    std::function<void(Listener&, MsgPayload)> action;
    // Holds copies, since a payload only refers to the sender's values and may not be kept after
    // the call.
    std::vector<std::vector<MsgValue>> received;

    void OnMsg(MsgPayload payload) {
        // Written before the action runs, so a listener that sends again from its action stands in
        // the journal ahead of the calls it causes.
        journal->push_back(name);
        received.emplace_back(payload.begin(), payload.end());
        if (action)
            action(*this, payload);
    }
    void OnOther(MsgPayload) { journal->push_back(name + ".other"); }

    // Builds a new callback each time, so unregistering with it works only because callbacks
    // compare by receiver and operation.
    BroadcastCallBack Callback() { return BroadcastCallBack::Of(this, &Listener::OnMsg); }
};

// A receiver whose listening operation sits in its second base, so that a pointer to the
// base and a pointer to the whole object differ.
struct Named {
    virtual ~Named() = default;
    std::string name = "panel";
};
struct GoldListener {
    virtual ~GoldListener() = default;
    void OnGold(MsgPayload) {}
};
struct Panel : Named, GoldListener {};

struct SendTest : ::testing::Test {
    std::vector<std::string> journal;
    Listener a{"A", &journal, {}, {}};
    Listener b{"B", &journal, {}, {}};
    Listener c{"C", &journal, {}, {}};

    // Registered callbacks point into this fixture. Resetting at both ends gives each test an
    // empty bus and drops those pointers before the listeners are destroyed.
    SendTest() { ResetAllSingletons(); }
    ~SendTest() override { ResetAllSingletons(); }

    // Null means that the type has never had a listener, while an empty list means that it had one
    // and lost it.
    static const Send::Listeners* ListOf(SendType type) {
        return Send::Instance().ListenersOf(type);
    }
};

} // namespace

TEST_F(SendTest, CallbackIdentityIsReceiverAndOperation) {
    Panel panel;
    // The conversion moves the pointer to the second base, so comparing raw addresses would take
    // the one panel for two receivers.
    GoldListener* asBase = &panel;
    struct Case {
        const char* what;
        BroadcastCallBack first;
        BroadcastCallBack second;
        bool equal;
    };
    const Case cases[] = {
        {"built twice for one receiver and operation", a.Callback(), a.Callback(), true},
        {"other receiver, same operation", a.Callback(), b.Callback(), false},
        {"same receiver, other operation", a.Callback(),
         BroadcastCallBack::Of(&a, &Listener::OnOther), false},
        {"same object reached through its base", BroadcastCallBack::Of(&panel, &Panel::OnGold),
         BroadcastCallBack::Of(asBase, &GoldListener::OnGold), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.first == c.second, c.equal) << c.what;
}

TEST_F(SendTest, ListenersAreCalledOnceEachInRegistrationOrder) {
    Send::RegisterMsg(SendType::GoldChange, a.Callback());
    Send::RegisterMsg(SendType::GoldChange, b.Callback());
    // A repeated registration is ignored: A is neither called twice nor moved behind B.
    Send::RegisterMsg(SendType::GoldChange, a.Callback());
    Send::SendMsg(SendType::GoldChange, 5, 55);
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(a.received.size(), 1u);
    EXPECT_EQ(a.received[0], (std::vector<MsgValue>{5, 55}));
}

TEST_F(SendTest, UnregisteringWithAFreshCallbackEmptiesTheListButKeepsIt) {
    Send::RegisterMsg(SendType::ChocoaCarryChange, a.Callback());
    Send::UnregisterMsg(SendType::ChocoaCarryChange, a.Callback());
    const auto* list = ListOf(SendType::ChocoaCarryChange);
    ASSERT_NE(list, nullptr) << "a type keeps its list once it had one";
    EXPECT_TRUE(list->empty());
    Send::SendMsg(SendType::ChocoaCarryChange, 3);
    EXPECT_TRUE(journal.empty());
}

TEST_F(SendTest, UnregisteringOnlyRemovesTheMatchingListener) {
    Send::RegisterMsg(SendType::GoldChange, a.Callback());
    Send::RegisterMsg(SendType::GoldChange, b.Callback());
    // None of the next three calls matches an entry: A is listed with another operation, C was
    // never registered, and ExpChange has no listeners. A and B must both survive them.
    Send::UnregisterMsg(SendType::GoldChange, BroadcastCallBack::Of(&a, &Listener::OnOther));
    Send::UnregisterMsg(SendType::GoldChange, c.Callback());
    Send::UnregisterMsg(SendType::ExpChange, a.Callback());
    EXPECT_EQ(ListOf(SendType::ExpChange), nullptr) << "unregistering makes no list";
    Send::UnregisterMsg(SendType::GoldChange, a.Callback());
    Send::SendMsg(SendType::GoldChange, 1, 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"B"}));
}

TEST_F(SendTest, SendingWithoutListenersDoesNothing) {
    engine::LogCapture log;
    Send::SendMsg(SendType::GardenLvChange, 1, 2);
    // Sending looks for a list but does not create one.
    EXPECT_EQ(ListOf(SendType::GardenLvChange), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SendTest, SendingNoValuesDeliversAnEmptyArray) {
    Send::RegisterMsg(SendType::FactoryLvChange, a.Callback());
    Send::SendMsg(SendType::FactoryLvChange);
    // The listener is still called once. Only its array is empty.
    ASSERT_EQ(a.received.size(), 1u);
    EXPECT_TRUE(a.received[0].empty());
}

TEST_F(SendTest, AnExplicitArrayReachesEveryListenerUncopied) {
    const std::vector<MsgValue> kinds{1, 3, 0, 0, 0};
    std::vector<const MsgValue*> seen;
    // Records the address of the values and not their contents, which would look the same in a
    // copy.
    a.action = [&](Listener&, MsgPayload p) { seen.push_back(p.data()); };
    // The copied function refers to the same vector, so both listeners add to one list.
    b.action = a.action;
    Send::RegisterMsg(SendType::ChocolateNumChange, a.Callback());
    Send::RegisterMsg(SendType::ChocolateNumChange, b.Callback());
    Send::SendMsg(SendType::ChocolateNumChange, kinds);
    EXPECT_EQ(seen, (std::vector<const MsgValue*>{kinds.data(), kinds.data()}));
    EXPECT_EQ(b.received[0], kinds);
}

TEST_F(SendTest, ListenerThatUnregistersItselfIsCalledOnceForThatMessage) {
    a.action = [](Listener& self, MsgPayload) {
        // Changes the list while it is being gone through. B and C must still get this message,
        // and A misses only the next.
        Send::UnregisterMsg(SendType::GoldChange, self.Callback());
    };
    for (Listener* l : {&a, &b, &c})
        Send::RegisterMsg(SendType::GoldChange, l->Callback());
    Send::SendMsg(SendType::GoldChange, 1, 51);
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B", "C"}))
        << "the dispatch is not shortened";
    journal.clear();
    Send::SendMsg(SendType::GoldChange, 1, 52);
    EXPECT_EQ(journal, (std::vector<std::string>{"B", "C"}));
}

TEST_F(SendTest, ListenerRemovedDuringDispatchIsStillCalledForThatMessage) {
    a.action = [this](Listener&, MsgPayload) {
        // B is removed before its turn comes, but this dispatch began with it on the list, so it
        // hears message 51 and misses 52.
        Send::UnregisterMsg(SendType::GoldChange, b.Callback());
    };
    for (Listener* l : {&a, &b, &c})
        Send::RegisterMsg(SendType::GoldChange, l->Callback());
    Send::SendMsg(SendType::GoldChange, 1, 51);
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B", "C"}));
    journal.clear();
    Send::SendMsg(SendType::GoldChange, 1, 52);
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "C"}));
}

TEST_F(SendTest, ListenerAddedDuringDispatchHearsOnlyLaterMessages) {
    a.action = [this](Listener&, MsgPayload) {
        Send::RegisterMsg(SendType::GoldChange, b.Callback());
        // The bus has to make a list for another type here without disturbing the dispatch that is
        // under way.
        Send::RegisterMsg(SendType::ExpChange, c.Callback()); // a new type mid-dispatch
    };
    Send::RegisterMsg(SendType::GoldChange, a.Callback());
    Send::SendMsg(SendType::GoldChange, 1, 51);
    EXPECT_EQ(journal, (std::vector<std::string>{"A"}));
    journal.clear();
    Send::SendMsg(SendType::GoldChange, 1, 52);
    // A registers B again during this message, and as a duplicate that adds nothing, so B is
    // called once.
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B"}));
}

TEST_F(SendTest, NestedSendCompletesBeforeTheOuterDispatchGoesOn) {
    // A resends once with another balance; B hears the inner message before the outer one.
    a.action = [](Listener&, MsgPayload p) {
        // Only balance 10 is sent on. The inner message carries 11, so the nesting ends after one
        // level.
        if (p.GetInt(1) == 10)
            Send::SendMsg(SendType::GoldChange, 1, 11);
    };
    b.action = [](Listener& self, MsgPayload p) {
        self.journal->push_back("B:" + std::to_string(p.GetInt(1)));
    };
    Send::RegisterMsg(SendType::GoldChange, a.Callback());
    Send::RegisterMsg(SendType::GoldChange, b.Callback());
    Send::SendMsg(SendType::GoldChange, 0, 10);
    // The outer call writes A and sends 11, which runs to its end as A, B, B:11. Only then does
    // the outer dispatch reach B with 10.
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "A", "B", "B:11", "B", "B:10"}));
}

TEST_F(SendTest, FailingListenerStopsTheDispatchAndReachesTheSender) {
    a.action = [](Listener&, MsgPayload) { throw std::runtime_error("listener failed"); };
    Send::RegisterMsg(SendType::GoldChange, a.Callback());
    Send::RegisterMsg(SendType::GoldChange, b.Callback());
    // The exception passes through SendMsg to the caller, and B, next in line, is not called.
    EXPECT_THROW(Send::SendMsg(SendType::GoldChange, 1, 2), std::runtime_error);
    EXPECT_EQ(journal, (std::vector<std::string>{"A"}));

    // The bus is unharmed: changes after the failure are not lost in a stale snapshot.
    a.action = {};
    // If the failed dispatch had left the bus as though still sending, this removal could be lost
    // and B would show up below.
    Send::UnregisterMsg(SendType::GoldChange, b.Callback());
    journal.clear();
    Send::SendMsg(SendType::GoldChange, 1, 3);
    EXPECT_EQ(journal, (std::vector<std::string>{"A"}));
}

TEST(MsgPayloadTest, ElementsAreReadAsTheirTypeOrFailInTheListener) {
    int touch = 0;
    // Serves only as an address to compare and is never dereferenced, so it need not point to a
    // real event.
    const auto* pointer = reinterpret_cast<const engine::PointerEventData*>(&touch);
    const std::vector<MsgValue> values{7, 0.5f, pointer};
    const MsgPayload p(values);
    EXPECT_EQ(p.GetInt(0), 7);
    EXPECT_FLOAT_EQ(p.GetFloat(0), 7.0f) << "a whole number reads as a fraction";
    EXPECT_FLOAT_EQ(p.GetFloat(1), 0.5f);
    EXPECT_EQ(p.GetPointer(2), pointer);
    // The conversion goes one way: the whole number 7 reads as 7.0, but 0.5 is refused as an int
    // instead of being cut to 0.
    EXPECT_THROW(p.GetInt(1), std::bad_variant_access);
    EXPECT_THROW(p.GetPointer(0), std::bad_variant_access);
    // The last valid index is 2. An index past the end is a different error from a wrong type.
    EXPECT_THROW(p.GetInt(3), std::out_of_range);
    EXPECT_THROW(MsgPayload().at(0), std::out_of_range);
}
