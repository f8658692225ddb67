/*
 * Writes a fixed info line to the runtime's log from each of three lifecycle callbacks.
 */
#include "screens/awake_tester.h"

#include "engine/runtime.h"

void AwakeTester::awake() {
    runtime().log().info("AwakeTester:Awake");
}

void AwakeTester::onEnable() {
    runtime().log().info("AwakeTester:OnEnable");
}

void AwakeTester::start() {
    runtime().log().info("AwakeTester:Start");
}
