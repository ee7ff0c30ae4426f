/*
 * Merges soft keys and platform axes into one turn value and one jump flag, once per Update.
 * Callers set the key states and block switches beforehand and read the stored results; a pause
 * returns early, before anything is stored.
 */
#include "rider/InputManager.h"

#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "rider/TimeScaleController.h"

namespace korvan {

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<InputManager>("InputManager"), true);
} // namespace

InputManager* InputManager::Instance = nullptr;
engine::Hook<bool()> InputManager::isGamePaused;

void InputManager::Awake()
{
    Instance = this;
}

void InputManager::OnDestroy()
{
    // The check keeps a manager that has been replaced from clearing its successor's pointer.
    if (Instance == this)
        Instance = nullptr;
}

void InputManager::Update()
{
    ReadInput();
}

void InputManager::ReadInput()
{
    if (isGamePaused.InvokeOr(false))
        return;
    if (TimeScaleController::instance && TimeScaleController::instance->isPaused())
        return;
    const bool l = isDown(InputKey::Left);
    const bool r = isDown(InputKey::Right);
    float turn = 0.0f;
    if (l)
        turn -= 1.0f;
    if (r)
        turn += 1.0f;
    // Left and right held together cancel to zero, so the axis is read then too, while the pair
    // counts as a jump below.
    if (turn == 0.0f)
        turn = engine::Input::GetAxisRaw(HORIZONTAL_AXIS);
    // The input seam names no buttons: the platform's "Jump" button is its
    // virtual axis of that name, held while not 0.
    bool jumpInput = (l && r) || isDown(InputKey::Jump);
    if (!jumpInput)
        jumpInput = engine::Input::GetAxisRaw(JUMP_BUTTON) != 0.0f;
    jumpRaw_ = jumpInput;
    // blockJump wins over jumpOverride.
    jump_ = blockJump ? false : (jumpInput || jumpOverride);
    if (blockTurn)
        turn = 0.0f;
    turn_ = turn;
}

} // namespace korvan
