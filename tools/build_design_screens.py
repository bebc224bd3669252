#!/usr/bin/env python3
"""Builds the interior design screens: the designer screen (budget, cart, item buttons,
checkout), the rewards screen, and their animations.

    python3 tools/build_design_screens.py     # rewrites the files below

Writes data/prefabs/ui/designer_screen.json, data/prefabs/ui/rewards_screen.json and
data/animations/design/*.json (the item buttons, the cart counter, the rewards card and the
pop of a bought piece in the house). The look follows the
profile and house selection panels (white cards, ink text, green actions); edit it here, not
in the JSON.
"""

import json
import os

from build_street import DATA, GREEN, INK, Prefab, image, label, rect

ITEM_BUTTONS = 5
# Icons by their names in the icon table, src/platform/ui/icons.json.
ICON_PLUS = "plus"
ICON_MINUS = "minus"
ICON_LOCK = "lock"
ICON_CART = "shopping-cart"
ICON_WALLET = "usd"
ICON_SMILE = "smile-o"
ICON_TAG = "tag"
GREY = "#6B7080"
CORAL = "#E5484D"
MUTED = "#A0A4B0"


def write_json(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        json.dump(doc, fh, indent=1)
        fh.write("\n")


def key(t, v):
    return {"time": t, "value": v}


def track(target, prop, keys):
    return {"target": target, "property": prop, "keys": keys}


def write_animations():
    anim = os.path.join(DATA, "animations", "design")
    # A bought piece pops into the room; "Idle Gone" puts it back at rest when it is taken off.
    write_json(os.path.join(anim, "upgrade_option.json"), {
        "parameters": [{"name": "Activate", "type": "trigger"}],
        "layers": [{"name": "Base", "defaultState": "Idle", "states": [
            {"name": "Idle"}, {"name": "Activate", "clip": "pop"},
            {"name": "Idle Gone", "clip": "rest"}],
            "transitions": [
                {"from": "any", "to": "Activate", "conditions": [{"parameter": "Activate"}],
                 "restart": True},
                {"from": "Activate", "to": "Idle", "onEnd": True}]}],
        "clips": [
            {"name": "pop", "duration": 0.45, "tracks": [
                track("", "scale", [key(0, [0.6, 0.2, 0.6]), key(0.22, [1.08, 1.12, 1.08]),
                                    key(0.34, [0.97, 0.96, 0.97]), key(0.45, [1, 1, 1])])]},
            {"name": "rest", "duration": 0, "tracks": [track("", "scale", [key(0, [1, 1, 1])])]}]})
    # An item button grows in; its first moment puts the option's picture and price in.
    write_json(os.path.join(anim, "item_button.json"), {
        "parameters": [{"name": "Activate", "type": "trigger"},
                       {"name": "Denied", "type": "trigger"}],
        "layers": [{"name": "Base", "defaultState": "Waiting", "states": [
            {"name": "Waiting", "clip": "waiting"},
            {"name": "Enter", "clip": "enter"},
            {"name": "Shown"}],
            "transitions": [
                {"from": "any", "to": "Enter", "conditions": [{"parameter": "Activate"}],
                 "restart": True},
                {"from": "Enter", "to": "Shown", "onEnd": True}]},
            # A press that buys nothing shakes the tile, on a layer of its own so an entrance
            # still running keeps its pose.
            {"name": "Denied", "defaultState": "Still", "states": [
                {"name": "Still"}, {"name": "Shake", "clip": "shake"}],
             "transitions": [
                 {"from": "any", "to": "Shake", "conditions": [{"parameter": "Denied"}],
                  "restart": True},
                 {"from": "Shake", "to": "Still", "onEnd": True}]}],
        "clips": [
            {"name": "shake", "duration": 0.36, "tracks": [
                track("tile", "position", [key(0, [0, 0, 0]), key(0.05, [-18, 0, 0]),
                                           key(0.12, [15, 0, 0]), key(0.19, [-10, 0, 0]),
                                           key(0.26, [6, 0, 0]), key(0.36, [0, 0, 0])])]},
            {"name": "waiting", "duration": 0, "tracks": [
                track("tile", "alpha", [key(0, 0)])]},
            {"name": "enter", "duration": 0.42,
             "events": [{"time": 0, "operation": "OnEntranceAnimationStarted"}],
             "tracks": [
                 track("tile", "alpha", [key(0, 0), key(0.2, 1)]),
                 track("tile", "scale", [key(0, [0.6, 0.6, 1]), key(0.26, [1.06, 1.06, 1]),
                                         key(0.42, [1, 1, 1])])]}]})
    # The cart counter bumps on every change and turns green while the cart holds something.
    write_json(os.path.join(anim, "cart_counter.json"), {
        "parameters": [{"name": "Items", "type": "int", "default": 0},
                       {"name": "Item Changed", "type": "trigger"}],
        "layers": [
            {"name": "Bump", "defaultState": "Idle", "states": [
                {"name": "Idle"}, {"name": "Bump", "clip": "bump"}],
             "transitions": [
                 {"from": "any", "to": "Bump", "conditions": [{"parameter": "Item Changed"}],
                  "restart": True},
                 {"from": "Bump", "to": "Idle", "onEnd": True}]},
            {"name": "Fill", "defaultState": "Empty", "states": [
                {"name": "Empty", "clip": "empty"}, {"name": "Filled", "clip": "filled"}],
             "transitions": [
                 {"from": "any", "to": "Empty",
                  "conditions": [{"parameter": "Items", "equals": 0}]},
                 {"from": "any", "to": "Filled",
                  "conditions": [{"parameter": "Items", "greater": 0}]}]}],
        "clips": [
            {"name": "bump", "duration": 0.3, "tracks": [
                track("badge", "scale", [key(0, [1, 1, 1]), key(0.12, [1.35, 1.35, 1]),
                                         key(0.3, [1, 1, 1])])]},
            {"name": "empty", "duration": 0, "tracks": [
                track("badge", "color", [key(0, [0.627, 0.643, 0.69, 1])])]},
            {"name": "filled", "duration": 0, "tracks": [
                track("badge", "color", [key(0, [0.239, 0.745, 0.431, 1])])]}]})
    # The line under the items: the hint, or for a moment why a press bought nothing.
    write_json(os.path.join(anim, "tray_note.json"), {
        "parameters": [{"name": "Denied", "type": "trigger"}],
        "layers": [{"name": "Base", "defaultState": "Hint", "states": [
            {"name": "Hint", "clip": "hint"}, {"name": "Denied", "clip": "denied"}],
            "transitions": [
                {"from": "any", "to": "Denied", "conditions": [{"parameter": "Denied"}],
                 "restart": True},
                {"from": "Denied", "to": "Hint", "onEnd": True}]}],
        "clips": [
            {"name": "hint", "duration": 0, "tracks": [
                track("hint", "alpha", [key(0, 1)]), track("denied", "alpha", [key(0, 0)])]},
            {"name": "denied", "duration": 1.8, "tracks": [
                track("hint", "alpha", [key(0, 0), key(1.6, 0), key(1.8, 1)]),
                track("denied", "alpha", [key(0, 1), key(1.5, 1), key(1.7, 0)]),
                track("denied", "scale", [key(0, [1.08, 1.08, 1]), key(0.15, [1, 1, 1])])]}]})
    # The rewards card rises in while "Active" and sinks away when it is cleared.
    write_json(os.path.join(anim, "rewards_panel.json"), {
        "parameters": [{"name": "Active", "type": "bool", "default": False}],
        "layers": [{"name": "Base", "defaultState": "Hidden", "states": [
            {"name": "Hidden", "clip": "hidden"},
            {"name": "Reveal", "clip": "reveal"},
            {"name": "Shown"},
            {"name": "Leave", "clip": "leave"}],
            "transitions": [
                {"from": "Hidden", "to": "Reveal",
                 "conditions": [{"parameter": "Active", "equals": True}]},
                {"from": "Reveal", "to": "Shown", "onEnd": True},
                {"from": "Shown", "to": "Leave",
                 "conditions": [{"parameter": "Active", "equals": False}]},
                {"from": "Reveal", "to": "Leave",
                 "conditions": [{"parameter": "Active", "equals": False}]},
                {"from": "Leave", "to": "Hidden", "onEnd": True}]}],
        "clips": [
            {"name": "hidden", "duration": 0, "tracks": [
                track("card", "shown", [key(0, False)])]},
            {"name": "reveal", "duration": 1.15, "tracks": [
                track("card", "shown", [key(0, True)]),
                track("card", "alpha", [key(0, 0), key(0.5, 1)]),
                track("card", "position", [key(0, [0, 360, 0]), key(0.5, [0, -20, 0]),
                                           key(0.7, [0, 0, 0])]),
                track("card/badge", "scale", [key(0, [0.2, 0.2, 1]), key(0.5, [0.2, 0.2, 1]),
                                              key(0.75, [1.2, 1.2, 1]), key(0.9, [1, 1, 1])]),
                # The sale is made: the "Sold" stamp lands with the till's ring.
                track("card/sold", "shown", [key(0, False), key(0.85, True)]),
                track("card/sold", "scale", [key(0.85, [1.8, 1.8, 1]), key(1.0, [0.92, 0.92, 1]),
                                             key(1.1, [1, 1, 1])]),
                track("card/sold", "alpha", [key(0.85, 0), key(0.95, 1)])],
             "events": [{"time": 0.85, "operation": "PlaySound", "argument": "sale"}]},
            {"name": "leave", "duration": 0.4, "tracks": [
                track("card", "alpha", [key(0, 1), key(0.4, 0)]),
                track("card", "position", [key(0, [0, 0, 0]), key(0.4, [0, 360, 0])]),
                track("card", "shown", [key(0, True), key(0.4, False)])]}]})


def write_designer():
    p = Prefab("designer", "Designer Screen")
    p.objects[0]["active"] = False
    items = [f"item{i}" for i in range(ITEM_BUTTONS)]
    p.objects[0]["components"] = [
        rect((0, 0), (1, 1), (0, 0), (0, 0)),
        {"type": "DesignerUICanvas", "fields": {
            "allSelectableItems": [{"object": i} for i in items],
            "totalBudgetText": {"object": "budgetValue"},
            "currentCartBudgetText": {"object": "cartValue"},
            "itemsInCartText": {"object": "countText"},
            "itemsInCartAnimator": {"object": "counter"},
            "locationText": {"object": "trayTitle"},
            "roomCountText": {"object": "trayRoom"},
            "afterCartText": {"object": "cartAfter"},
            "deniedText": {"object": "trayDenied"},
            "noteAnimator": {"object": "trayNote"}}},
    ]
    # The header: what is left to spend, and the cart.
    # It ends short of the window's right edge: the sound switches stand in that corner.
    p.obj("header", "designer", components=[
        rect((0.04, 0), (1, 0), (0, 40), (-190, 270)), image("#FFFFFF", 56, 30)])
    p.obj("budgetIcon", "header", components=[
        rect((0, 0.5), (0, 0.5), (40, -60), (160, 60)), image(GREEN, 60, 8)])
    p.obj("budgetIconGlyph", "budgetIcon", components=[
        rect((0, 0), (1, 1), (36, 28), (-36, -28)), image("#FFFFFF", icon=ICON_WALLET)])
    p.obj("budgetCaption", "header", components=[
        rect((0, 0), (0.55, 0), (190, 40), (0, 100)), label("BUDGET LEFT", 36, GREY, "Left")])
    p.obj("budgetValue", "header", components=[
        rect((0, 0), (0.55, 0), (190, 95), (0, 200)), label("$0", 80, INK, "Left")])
    p.obj("cartBox", "header", components=[
        rect((0.55, 0), (1, 1), (0, 30), (-30, -30)), image("#EDF2F4", 44)])
    p.obj("counter", "cartBox", components=[
        rect((0, 0.5), (0, 0.5), (24, -56), (136, 56)),
        {"type": "Animator", "fields": {"controller": {"asset": "animations/design/cart_counter"}}}])
    p.obj("cartGlyph", "counter", components=[
        rect((0, 0), (1, 1), (14, 18), (-22, -14)), image(INK, icon=ICON_CART)])
    p.obj("badge", "counter", components=[
        rect((1, 0), (1, 0), (-40, -6), (14, 48)), image(MUTED, 27, 4)])
    p.obj("countText", "badge", components=[
        rect((0, 0), (1, 1), (0, 0), (0, 0)), label("0", 34, "#FFFFFF")])
    # The caption and the sum start clear of the badge, which swells when an item is added;
    # the sum still fits a seven-character total such as "$120.0K".
    p.obj("cartCaption", "cartBox", components=[
        rect((0, 0), (1, 0), (170, 12), (-20, 62)), label("IN CART", 32, GREY, "Left")])
    p.obj("cartValue", "cartBox", components=[
        rect((0, 0), (1, 0), (170, 54), (-20, 128)), label("$0", 58, INK, "Left")])
    # What the budget left will be once the cart is paid, so no room is spent blind.
    p.obj("cartAfter", "cartBox", components=[
        rect((0, 0), (1, 0), (170, 130), (-20, 176)), label("Leaves $0", 30, GREEN, "Left")])

    # The tray at the bottom (on the panel page of a wide window): the location's options in a
    # row, and checkout under them; its white runs on under a phone's home indicator.
    tray = rect((0, 1), (1, 1), (0, -640), (0, 0))
    tray["fields"]["area"] = "Panel"
    tray_image = image("#FFFFFF", 64, 36)
    tray_image["fields"]["bleed"] = True
    p.obj("tray", "designer", components=[tray, tray_image])
    p.obj("trayTitle", "tray", components=[
        rect((0, 0), (0.6, 0), (50, 26), (0, 100)), label("Room", 50, INK, "Left")])
    # The room's place in the house: one budget pays for every room.
    p.obj("trayRoomChip", "tray", components=[
        rect((1, 0), (1, 0), (-300, 34), (-50, 92)), image("#EDF2F4", 29)])
    p.obj("trayRoom", "trayRoomChip", components=[
        rect((0, 0), (1, 1), (0, 0), (0, 0)), label("", 32, GREY)])
    # Under the items: the hint, which gives way a moment to why a press bought nothing.
    p.obj("trayNote", "tray", components=[
        rect((0, 0), (1, 0), (50, 398), (-50, 462)),
        {"type": "Animator", "fields": {"controller": {"asset": "animations/design/tray_note"}}}])
    p.obj("trayHint", "trayNote", name="hint", components=[
        rect((0, 0), (1, 1), (0, 0), (0, 0)), label("Tap an item to add it", 34, GREY)])
    p.obj("trayDenied", "trayNote", name="denied", components=[
        rect((0, 0), (1, 1), (0, 0), (0, 0)),
        {"type": "UILabel", "fields": {"text": "", "fontSize": 38, "color": CORAL,
                                       "align": "Center", "wrap": False}}])
    width, gap, left = 186, 16, 40
    for i, iid in enumerate(items):
        x0 = left + i * (width + gap)
        p.obj(iid, "tray", components=[
            rect((0, 0), (0, 0), (x0, 112), (x0 + width, 392)),
            {"type": "Animator", "fields": {"controller": {"asset": "animations/design/item_button"}}},
            {"type": "DesignMenuSelectableItem", "fields": {
                "buttonAdd": {"object": iid + "Add"},
                "buttonRemove": {"object": iid + "Remove"},
                "buttonCantAfford": {"object": iid + "CantAfford"},
                "displayItemImage": {"object": iid + "Picture"},
                "anim": {"object": iid},
                "costText": {"object": iid + "Price"},
                "nameText": {"object": iid + "Name"}}}])
        # The animation moves the child named "tile"; the ids stay unique in the prefab.
        tile = p.obj(iid + "Tile", iid, name="tile", components=[
            rect((0, 0), (1, 1), (0, 0), (0, 0)), image("#F4F6F8", 34, 8, raycast=True),
            {"type": "UIButton", "fields": {"onClick": [
                {"target": {"object": iid}, "component": "DesignMenuSelectableItem",
                 "operation": "OnButtonPressed"}]}}])
        p.obj(iid + "Picture", tile, components=[
            rect((0, 0), (1, 0), (10, 10), (-10, 176)), image("#FFFFFF", 26)])
        p.obj(iid + "Name", tile, components=[
            rect((0, 0), (1, 0), (6, 180), (-6, 222)), label("", 26, GREY)])
        p.obj(iid + "Price", tile, components=[
            rect((0, 0), (1, 0), (6, 218), (-6, 272)), label("", 38, INK)])
        for mid, color, icon in (("add", GREEN, ICON_PLUS), ("remove", CORAL, ICON_MINUS),
                                 ("cantAfford", MUTED, ICON_LOCK)):
            mark = p.obj(iid + mid[0].upper() + mid[1:], tile, active=False, components=[
                rect((1, 0), (1, 0), (-64, -14), (6, 56)),
                image(color, 35, 6, border=5, border_color="#FFFFFF")])
            p.obj(mark + "Glyph", mark, components=[
                rect((0, 0), (1, 1), (19, 19), (-19, -19)), image("#FFFFFF", icon=icon)])
    p.obj("checkout", "tray", components=[
        # 150 units: still 44 points on a turned phone of 360 with a home indicator.
        rect((0.12, 1), (0.88, 1), (0, -220), (0, -70)), image(GREEN, 70, 14, raycast=True),
        {"type": "UIButton", "fields": {"onClick": [
            {"target": {"object": "designer"}, "component": "DesignerUICanvas",
             "operation": "OnCheckoutButtonPressed"}]}}])
    p.obj("checkoutLabel", "checkout", components=[
        rect((0, 0), (1, 1), (0, 0), (0, 0)), label("Check out", 62, "#FFFFFF")])
    p.write(os.path.join(DATA, "prefabs", "ui", "designer_screen.json"))


def write_rewards():
    p = Prefab("rewards", "Rewards Screen")
    p.objects[0]["active"] = False
    p.objects[0]["components"] = [
        rect((0, 0), (1, 1), (0, 0), (0, 0)),
        {"type": "Animator", "fields": {"controller": {"asset": "animations/design/rewards_panel"}}},
        {"type": "SoundPlayer"},
        {"type": "RewardsCanvas", "fields": {
            "anim": {"object": "rewards"},
            "titleText": {"object": "title"},
            "shareText": {"object": "share"},
            "detailText": {"object": "detail"},
            "moodIcon": {"object": "moodIcon"},
            "moodBadge": {"object": "badge"},
            "happyColor": GREEN, "angryColor": CORAL}},
    ]
    card = rect((0.05, 1), (0.95, 1), (0, -720), (0, -50))
    card["fields"]["area"] = "Panel"
    p.obj("card", "rewards", components=[card, image("#FFFFFF", 64, 36)])
    p.obj("badge", "card", components=[
        rect((0.5, 0), (0.5, 0), (-90, -90), (90, 90)),
        image(GREEN, 90, 14, border=10, border_color="#FFFFFF")])
    p.obj("moodIcon", "badge", components=[
        rect((0, 0), (1, 1), (40, 40), (-40, -40)), image("#FFFFFF", icon=ICON_SMILE)])
    p.obj("sold", "card", components=[
        rect((1, 0), (1, 0), (-250, 36), (-44, 112)), image(GREEN, 38)])
    p.obj("soldIcon", "sold", components=[
        rect((0, 0), (0, 1), (22, 18), (66, -18)), image("#FFFFFF", icon=ICON_TAG)])
    p.obj("soldText", "sold", components=[
        rect((0, 0), (1, 1), (70, 0), (-16, 0)), label("SOLD", 40, "#FFFFFF")])
    p.obj("caption", "card", components=[
        rect((0, 0), (1, 0), (60, 100), (-60, 150)), label("MOVING DAY", 38, GREY)])
    p.obj("title", "card", components=[
        rect((0, 0), (1, 0), (40, 150), (-40, 250)), label("They love it!", 80, INK)])
    p.obj("shareChip", "card", components=[
        rect((0.08, 0), (0.92, 0), (0, 270), (0, 370)), image(INK, 50)])
    p.obj("share", "shareChip", components=[
        rect((0, 0), (1, 1), (20, 0), (-20, 0)), label("0% of the budget spent", 54, "#FFFFFF")])
    p.obj("detail", "card", components=[
        rect((0, 0), (1, 0), (60, 385), (-60, 460)),
        {"type": "UILabel", "fields": {"text": "", "fontSize": 40, "color": GREY,
                                       "align": "Center", "wrap": True}}])
    p.obj("next", "card", components=[
        rect((0.1, 1), (0.9, 1), (0, -195), (0, -45)), image(GREEN, 68, 14, raycast=True),
        {"type": "UIButton", "fields": {"onClick": []}}])
    p.obj("nextLabel", "next", components=[
        rect((0, 0), (1, 1), (0, 0), (0, 0)), label("Next customer", 64, "#FFFFFF")])
    p.write(os.path.join(DATA, "prefabs", "ui", "rewards_screen.json"))


if __name__ == "__main__":
    write_animations()
    write_designer()
    write_rewards()
