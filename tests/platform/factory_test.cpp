#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/factory.h"

namespace {

struct Shape {
    virtual ~Shape() = default;
    virtual std::string Name() const = 0;
};
struct Square : Shape {
    std::string Name() const override { return "square"; }
};
struct Circle : Shape {
    std::string Name() const override { return "circle"; }
};
// A second family with a class of the same name: registries of different bases never mix.
struct Tool {
    virtual ~Tool() = default;
};
struct SquareTool : Tool {};

using ShapeFactory = platform::CFactory<Shape>;

// Registered before main, as the controls register their classes.
const bool g_square_registered = ShapeFactory::Register<Square>("CSquare");

TEST(Factory, CreatesByExactNameAndNothingForAnyOtherName) {
    ASSERT_TRUE(g_square_registered);
    ASSERT_TRUE(ShapeFactory::Register("CCircle", [] { return std::unique_ptr<Shape>(new Circle); }));

    struct Lookup {
        const char* name;
        const char* made;  // null: nothing is made
    };
    const Lookup cases[] = {
        {"CSquare", "square"}, {"CCircle", "circle"}, {"csquare", nullptr}, {"CSquare ", nullptr},
        {"CSquar", nullptr},   {"", nullptr},         {"CTriangle", nullptr},
    };
    for (const Lookup& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Shape> shape = ShapeFactory::Create(c.name);
        if (c.made) {
            ASSERT_NE(shape, nullptr);
            EXPECT_EQ(shape->Name(), c.made);
        } else {
            EXPECT_EQ(shape, nullptr);
        }
    }
    EXPECT_NE(ShapeFactory::Create("CSquare"), ShapeFactory::Create("CSquare")) << "a new object each time";
}

TEST(Factory, TheFirstRegistrationHoldsAndEmptyOnesAreRefused) {
    EXPECT_TRUE(ShapeFactory::Register<Circle>("CFirst"));
    EXPECT_FALSE(ShapeFactory::Register<Square>("CFirst"));
    EXPECT_EQ(ShapeFactory::Create("CFirst")->Name(), "circle");
    EXPECT_FALSE(ShapeFactory::Register("", [] { return std::unique_ptr<Shape>(new Square); }));
    EXPECT_FALSE(ShapeFactory::Register("CNothing", ShapeFactory::Creator{}));
    EXPECT_FALSE(ShapeFactory::IsRegistered("CNothing"));
    EXPECT_EQ(ShapeFactory::Create("CNothing"), nullptr);
}

TEST(Factory, EachBaseHasItsOwnRegistry) {
    ASSERT_TRUE(platform::CFactory<Tool>::Register<SquareTool>("CSquareTool"));
    EXPECT_EQ(ShapeFactory::Create("CSquareTool"), nullptr);
    EXPECT_EQ(platform::CFactory<Tool>::Create("CSquare"), nullptr);
    EXPECT_NE(platform::CFactory<Tool>::Create("CSquareTool"), nullptr);
}

TEST(Factory, ACreatorMayCreateThroughTheFactory) {
    struct Wrapped : Shape {
        std::unique_ptr<Shape> inner = ShapeFactory::Create("CSquare");
        std::string Name() const override { return "wrapped " + (inner ? inner->Name() : std::string("nothing")); }
    };
    ASSERT_TRUE(ShapeFactory::Register<Wrapped>("CWrapped"));
    EXPECT_EQ(ShapeFactory::Create("CWrapped")->Name(), "wrapped square");
}

TEST(Factory, ThreadsRegisteringTheSameNameLeaveOneWinner) {
    std::vector<std::thread> threads;
    std::vector<int> won(8, 0);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&won, i] { won[i] = ShapeFactory::Register<Square>("CRaced") ? 1 : 0; });
    for (std::thread& t : threads) t.join();
    int winners = 0;
    for (int w : won) winners += w;
    EXPECT_EQ(winners, 1);
    EXPECT_NE(ShapeFactory::Create("CRaced"), nullptr);
}

}  // namespace
