#pragma once

// The kinds of cell: value, object, asynchronous, stream and controller.
#include "core/platform/cells/async_value.h"
#include "core/platform/cells/ref.h"
#include "core/platform/cells/text_field_controller.h"

#include <QCoro/QCoroTask>

// A value that writers set; its initializer gives the first value on first use.
template <class T> class ValueCell final : public TypedCell<T>
{
public:
    using Initializer = std::function<T(Ref &)>;
    explicit ValueCell(Initializer initializer, CellLifetime lifetime = CellLifetime::WholeRun)
        : TypedCell<T>(lifetime), m_initializer(std::move(initializer))
    {}

    void build(CellState &state, Ref &ref) const override
    {
        static_cast<TypedState<T> &>(state).value = m_initializer(ref);
    }

private:
    Initializer m_initializer;
};

// One object (a repository, a service, the route table), built on first use and never replaced.
template <class T> class ObjectCell final : public TypedCell<std::shared_ptr<T>>
{
public:
    using Builder = std::function<std::shared_ptr<T>(Ref &)>;
    explicit ObjectCell(Builder builder, CellLifetime lifetime = CellLifetime::WholeRun)
        : TypedCell<std::shared_ptr<T>>(lifetime), m_builder(std::move(builder))
    {}

    void build(CellState &state, Ref &ref) const override
    {
        static_cast<TypedState<std::shared_ptr<T>> &>(state).value = m_builder(ref);
    }

private:
    Builder m_builder;
};

namespace cells_detail {
template <class T>
QCoro::Task<void> completeAsyncCell(std::weak_ptr<CellState> weak, quint64 generation,
                                    QCoro::Task<T> work)
{
    AsyncValue<T> result;
    try {
        result = AsyncValue<T>::data(co_await std::move(work));
    } catch (...) {
        result = AsyncValue<T>::currentError();
    }
    auto state = weak.lock();
    if (!state || state->generation != generation)
        co_return; // rebuilt or discarded meanwhile: this result is stale
    static_cast<TypedState<AsyncValue<T>> &>(*state).value = std::move(result);
    state->container().notify(*state);
}
} // namespace cells_detail

// A value computed by a coroutine: loading until it finishes, then data or error. The builder
// runs again when a cell it observed changes.
template <class T> class AsyncCell final : public TypedCell<AsyncValue<T>>
{
public:
    using Builder = std::function<QCoro::Task<T>(Ref)>;
    explicit AsyncCell(Builder builder, CellLifetime lifetime = CellLifetime::WholeRun)
        : TypedCell<AsyncValue<T>>(lifetime), m_builder(std::move(builder))
    {}

    void build(CellState &state, Ref &ref) const override
    {
        auto &typed = static_cast<TypedState<AsyncValue<T>> &>(state);
        typed.value = AsyncValue<T>::loading();
        auto weak = ref.owner();
        (void)cells_detail::completeAsyncCell<T>(weak, ref.generation(), m_builder(ref));
    }

private:
    Builder m_builder;
};

// Where a stream cell's builder sends its elements.
template <class T> class StreamSink final
{
public:
    StreamSink(std::weak_ptr<CellState> state, quint64 generation)
        : m_state(std::move(state)), m_generation(generation)
    {}
    void add(T element) { deliver(AsyncValue<T>::data(std::move(element))); }
    void addError(std::exception_ptr error)
    {
        deliver(AsyncValue<T>::error(error, exceptionText(error)));
    }

private:
    void deliver(AsyncValue<T> value)
    {
        auto state = m_state.lock();
        if (!state || state->generation != m_generation)
            return;
        static_cast<TypedState<AsyncValue<T>> &>(*state).value = std::move(value);
        state->container().notify(*state);
    }

    std::weak_ptr<CellState> m_state;
    quint64 m_generation;
};

// A value fed by a stream: loading until the first element, then the latest one. The builder
// sets the stream up and registers its teardown with Ref::onDispose.
template <class T> class StreamCell final : public TypedCell<AsyncValue<T>>
{
public:
    using Builder = std::function<void(Ref &, StreamSink<T>)>;
    explicit StreamCell(Builder builder, CellLifetime lifetime = CellLifetime::WholeRun)
        : TypedCell<AsyncValue<T>>(lifetime), m_builder(std::move(builder))
    {}

    void build(CellState &state, Ref &ref) const override
    {
        static_cast<TypedState<AsyncValue<T>> &>(state).value = AsyncValue<T>::loading();
        m_builder(ref, StreamSink<T>(ref.owner(), ref.generation()));
    }

private:
    Builder m_builder;
};

// Base of the objects controller cells hold. A controller knows whether its cell still holds it,
// so work it started can tell that its screen is gone.
class CellControllerBase
{
public:
    virtual ~CellControllerBase() = default;
    bool isAlive() const { return m_alive; }

protected:
    void notifyChanged()
    {
        if (m_notify)
            m_notify();
    }

private:
    template <class C> friend class ControllerCell;
    std::function<void()> m_notify;
    bool m_alive = true;
};

// A controller whose state observers see; setting it notifies them.
template <class S> class StateController : public CellControllerBase
{
public:
    const S &state() const { return m_state; }
    void setState(S state)
    {
        m_state = std::move(state);
        notifyChanged();
    }

protected:
    explicit StateController(S initial) : m_state(std::move(initial)) {}

private:
    S m_state;
};

template <class C> class ControllerCell final : public TypedCell<std::shared_ptr<C>>
{
public:
    using Builder = std::function<std::shared_ptr<C>(Ref &)>;
    explicit ControllerCell(Builder builder, CellLifetime lifetime = CellLifetime::AutoDispose)
        : TypedCell<std::shared_ptr<C>>(lifetime), m_builder(std::move(builder))
    {}

    void build(CellState &state, Ref &ref) const override
    {
        auto controller = m_builder(ref);
        std::weak_ptr<CellState> weak = ref.owner();
        controller->m_notify = [weak] {
            if (auto alive = weak.lock())
                alive->container().notify(*alive);
        };
        ref.onDispose([controller] {
            controller->m_alive = false;
            controller->m_notify = nullptr;
        });
        static_cast<TypedState<std::shared_ptr<C>> &>(state).value = std::move(controller);
    }

private:
    Builder m_builder;
};

// A text field controller held by a cell: the same object for the cell's whole life.
using TextFieldCell = ValueCell<std::shared_ptr<TextFieldController>>;

inline TextFieldCell::Initializer textFieldInitializer(QString text)
{
    return [text](Ref &) { return std::make_shared<TextFieldController>(text); };
}

// Reading a controller cell gives its controller.
template <class C> std::shared_ptr<C> controllerOf(Ref &ref, const ControllerCell<C> &cell)
{
    return ref.read(cell);
}
