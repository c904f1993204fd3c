#include <gtest/gtest.h>

#include "rtl/Interfaces.h"

using namespace korvi;

namespace {

int gAlive = 0;

class IShape : public virtual IInterface {
public:
  virtual double Area() const = 0;
};

class INamed : public virtual IInterface {
public:
  virtual std::string Name() const = 0;
};

class TSquare : public virtual TInterfacedObject, public IShape, public INamed {
public:
  explicit TSquare(double side) : FSide(side) { ++gAlive; }
  ~TSquare() override { --gAlive; }
  double Area() const override { return FSide * FSide; }
  std::string Name() const override { return "čtverec"; }
  // An object can hand out itself as one of its interfaces.
  Ref<INamed> Self() { return Ref<INamed>(this); }

private:
  double FSide;
};

}  // namespace

TEST(Interfaces, CountingSharingAndRelease) {
  {
    Ref<IShape> shape = MakeRef<TSquare>(2.0);
    EXPECT_EQ(gAlive, 1);
    EXPECT_EQ(shape->RefCount(), 1);
    Ref<INamed> named;
    ASSERT_TRUE(Supports(shape, named));
    EXPECT_EQ(named->Name(), "čtverec");
    EXPECT_EQ(shape->RefCount(), 2) << "both interfaces share one count";
    Ref<INamed> self = static_cast<TSquare*>(shape.get())->Self();
    EXPECT_EQ(shape->RefCount(), 3);
    shape = nullptr;
    EXPECT_EQ(gAlive, 1) << "still held through the other interface";
    Ref<INamed> moved = std::move(named);
    EXPECT_FALSE(named);
    EXPECT_EQ(moved->RefCount(), 2);
  }
  EXPECT_EQ(gAlive, 0);
}

TEST(Interfaces, SupportsRefusesForeignInterfaces) {
  class IOther : public virtual IInterface {
  public:
    virtual void Nothing() = 0;
  };
  Ref<IShape> shape = MakeRef<TSquare>(1.0);
  Ref<IOther> other;
  EXPECT_FALSE(Supports(shape, other));
  EXPECT_FALSE(other);
  EXPECT_FALSE(Supports<IOther>(Ref<IShape>()));
  EXPECT_TRUE(QueryInterface<INamed>(shape));
}
