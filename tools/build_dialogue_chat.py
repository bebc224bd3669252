#!/usr/bin/env python3
"""Writes the chat-message dialogue screen from the plain dialogue panel.

The chat screen shares the panel's progress card, desire rows and option buttons, so it is
derived from data/prefabs/ui/dialogue_panel.json and its closing animation rather than kept
by hand: run this again after changing the panel. It writes
  data/prefabs/ui/dialogue_chat.json        the screen, with the conversation card
  data/prefabs/ui/chat_bubble_customer.json the customer's gray bubble
  data/prefabs/ui/chat_bubble_agent.json    the agent's blue bubble
  data/animations/ui/dialogue_chat.json     the panel's animations, with the card in them
  data/animations/ui/chat_bubble.json       a message popping in

Usage: tools/build_dialogue_chat.py [repository root]
"""
import copy
import json
import os
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
DATA = os.path.join(ROOT, "data")

DARK = "#2B2D42"
CAPTION = "#6B7080"
LIGHT = "#EDF2F4"
GRAY_BUBBLE = "#E6EAEE"
BLUE_BUBBLE = "#2F7CF6"
ICON_DISC = "#DDE6F7"
# Icons by their names in the icon table, src/platform/ui/icons.json.
HOUSE_ICON = "home"
USER_ICON = "user"
BRIEFCASE_ICON = "briefcase"

# The conversation card sits where the plain panel shows the speech bubble and the customer:
# between the progress card (ends at 196) and the desire rows (start 970 above the bottom).
CARD_TOP, CARD_BOTTOM = 216, -990  # offsets from the top and from the bottom edge
HEADER = 112


def rect(amin, amax, omin, omax, pivot=None):
    f = {"anchorMin": amin, "anchorMax": amax, "offsetMin": omin, "offsetMax": omax}
    if pivot is not None:
        f["pivot"] = pivot
    return {"type": "UIRect", "fields": f}


def image(color, **kw):
    f = {"color": color}
    f.update(kw)
    return {"type": "UIImage", "fields": f}


def label(text, size, color, align="Left", valign="Middle", wrap=True):
    return {"type": "UILabel", "fields": {"text": text, "fontSize": size, "color": color,
                                          "align": align, "valign": valign, "wrap": wrap}}


def obj(oid, parent, components, name=None, active=True):
    o = {"id": oid}
    if name:
        o["name"] = name
    if parent:
        o["parent"] = parent
    if not active:
        o["active"] = False
    o["components"] = components
    return o


def write(path, doc):
    with open(os.path.join(DATA, path), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def bubble(customer):
    """One message row: the customer's on the left with the topic's icon and the name above,
    the agent's on the right with the agent's badge."""
    root = "bubble"
    text_size = 38
    pad_x, pad_y = 30, 20
    name_line = 40 if customer else 0
    disc = 84
    objs = []
    fit = {"type": "UIFitToText", "fields": {
        "label": {"object": "text"}, "extraHeight": name_line + 2 * pad_y,
        "minHeight": name_line + disc, "hug": {"object": "body"}}}
    chat = {"type": "ChatBubble", "fields": {"chatText": {"object": "text"},
                                             "iconImage": {"object": "icon"}}}
    if customer:
        chat["fields"]["nameText"] = {"object": "name"}
        chat["fields"]["nameLine"] = name_line
    # Each message pops in with a small sound (the clip's first event).
    pop = [{"type": "Animator", "fields": {"controller": {"asset": "animations/ui/chat_bubble"}}},
           {"type": "SoundPlayer"}]
    objs.append(obj(root, None, [rect([0, 0], [1, 0], [0, 0], [0, 120]), fit, chat] + pop,
                    name="Customer Message" if customer else "Agent Message"))
    gutter = disc + 16
    if customer:
        objs.append(obj("disc", root, [rect([0, 0], [0, 0], [0, name_line], [disc, name_line + disc]),
                                       image(ICON_DISC, cornerRadius=disc / 2)]))
        objs.append(obj("icon", "disc", [rect([0, 0], [1, 1], [20, 20], [-20, -20]),
                                         image(DARK, icon=HOUSE_ICON)]))
        objs.append(obj("name", root, [rect([0, 0], [1, 0], [gutter + 8, 0], [-120, name_line - 6]),
                                       label("", 28, CAPTION, wrap=False)]))
        body = rect([0, 0], [1, 1], [gutter, name_line], [-120, 0], pivot=[0, 0.5])
        objs.append(obj("body", root, [body, image(GRAY_BUBBLE, cornerRadius=38)]))
        color = DARK
    else:
        objs.append(obj("disc", root, [rect([1, 0], [1, 0], [-disc, 0], [0, disc]),
                                       image(BLUE_BUBBLE, cornerRadius=disc / 2)]))
        objs.append(obj("icon", "disc", [rect([0, 0], [1, 1], [22, 22], [-22, -22]),
                                         image("#FFFFFF", icon=BRIEFCASE_ICON)]))
        body = rect([0, 0], [1, 1], [120, 0], [-gutter, 0], pivot=[1, 0.5])
        objs.append(obj("body", root, [body, image(BLUE_BUBBLE, cornerRadius=38)]))
        color = "#FFFFFF"
    objs.append(obj("text", "body", [rect([0, 0], [1, 1], [pad_x, pad_y], [-pad_x, -pad_y]),
                                     label("", text_size, color, valign="Top")]))
    return {"objects": objs}


def chat_screen(panel):
    objs = copy.deepcopy(panel["objects"])
    root = objs[0]
    root["name"] = "Dialogue Chat"  # ids stay: the buttons' bindings name the root
    for c in root["components"]:
        if c["type"] == "Animator":
            c["fields"]["controller"] = {"asset": "animations/ui/dialogue_chat"}
        if c["type"] == "DialoguePanel":
            c["type"] = "DialoguePanelIMessage"
            c["fields"].update({
                "blueDialogueOptionTemplate": {"asset": "prefabs/ui/chat_bubble_agent"},
                "grayDialogueOptionTemplate": {"asset": "prefabs/ui/chat_bubble_customer"},
                "dialogueLayoutGroup": {"object": "conversation"},
                "customerName": {"object": "chatName"},
                "verdictIcon": HOUSE_ICON,
            })
    # The plain panel's speech bubble stays, hidden: the conversation says everything here.
    for o in objs:
        if o["id"] == "speechBubble":
            o["active"] = False
    chat_rect = rect([0.04, 0], [1, 1], [0, CARD_TOP], [-190, CARD_BOTTOM])
    # On a wide window the desire card and the options stand on the panel page: the
    # conversation takes the scene page down to its bottom.
    chat_rect["fields"]["twoPages"] = {"use": True, "anchorMin": [0.04, 0], "anchorMax": [1, 1],
                                       "offsetMin": [0, CARD_TOP], "offsetMax": [-190, -40]}
    card = [
        obj("chatCard", root["id"],
            # It ends short of the right edge, where the sound switches stand.
            [chat_rect, image("#FFFFFF", cornerRadius=56.0, shadowSize=30.0)]),
        obj("chatAvatar", "chatCard", [rect([0, 0], [0, 0], [30, 18], [106, 94]),
                                       image(DARK, cornerRadius=38.0)]),
        obj("chatAvatarIcon", "chatAvatar", [rect([0, 0], [1, 1], [20, 18], [-20, -18]),
                                             image("#FFFFFF", icon=USER_ICON)]),
        obj("chatName", "chatCard", [rect([0, 0], [1, 0], [128, 16], [-40, 62]),
                                     label("", 40, DARK, wrap=False)]),
        obj("chatStatus", "chatCard", [rect([0, 0], [1, 0], [128, 60], [-40, 98]),
                                       label("House hunting", 28, CAPTION, wrap=False)]),
        obj("chatDivider", "chatCard", [rect([0, 0], [1, 0], [0, HEADER], [0, HEADER + 3]),
                                        image(LIGHT)]),
        obj("conversation", "chatCard",
            [rect([0, 0], [1, 1], [0, HEADER + 3], [0, -12]),
             {"type": "UIVerticalLayout", "fields": {
                 "spacing": 18.0, "padding": [28, 22], "controlChildWidth": True,
                 "scrollToEnd": True, "clipChildren": True}}]),
    ]
    # After the progress card, so the card draws under the desire rows and buttons.
    at = next(i for i, o in enumerate(objs) if o["id"] == "desireCard")
    objs[at:at] = card
    return {"objects": objs}


def chat_animations(controller):
    ctl = copy.deepcopy(controller)
    for clip in ctl["clips"]:
        if clip["name"] == "enter":
            clip["tracks"] += [
                {"target": "chatCard", "property": "alpha",
                 "keys": [{"time": 0, "value": 0}, {"time": 0.3, "value": 1}]},
                {"target": "chatCard", "property": "scale",
                 "keys": [{"time": 0, "value": [0.94, 0.94, 1]}, {"time": 0.3, "value": [1, 1, 1]}]},
            ]
        if clip["name"] == "exit":
            # The conversation leaves with the progress card, after the deal's moment.
            leave = next(t for t in clip["tracks"]
                         if t["target"] == "progressCard" and t["property"] == "alpha")
            start, end = leave["keys"][1]["time"], leave["keys"][2]["time"]
            clip["tracks"] += [
                {"target": "chatCard", "property": "alpha",
                 "keys": [{"time": 0, "value": 1}, {"time": start, "value": 1},
                          {"time": end, "value": 0}]},
            ]
    return ctl


def bubble_animation():
    """A message arrives: it grows in from its own side, with a pop."""
    return {
        "parameters": [],
        "layers": [{"name": "Base", "defaultState": "Pop", "states": [
            {"name": "Pop", "clip": "pop"}, {"name": "Shown"}],
            "transitions": [{"from": "Pop", "to": "Shown", "onEnd": True}]}],
        "clips": [{"name": "pop", "duration": 0.26,
                   "events": [{"time": 0, "operation": "PlaySound", "argument": "chat_pop"}],
                   "tracks": [
                       {"target": "", "property": "alpha",
                        "keys": [{"time": 0, "value": 0}, {"time": 0.1, "value": 1}]},
                       {"target": "", "property": "scale",
                        "keys": [{"time": 0, "value": [0.86, 0.86, 1]},
                                 {"time": 0.16, "value": [1.03, 1.03, 1]},
                                 {"time": 0.26, "value": [1, 1, 1]}]}]}],
    }


def main():
    with open(os.path.join(DATA, "prefabs/ui/dialogue_panel.json")) as f:
        panel = json.load(f)
    with open(os.path.join(DATA, "animations/ui/dialogue_panel.json")) as f:
        controller = json.load(f)
    write("prefabs/ui/dialogue_chat.json", chat_screen(panel))
    write("prefabs/ui/chat_bubble_customer.json", bubble(True))
    write("prefabs/ui/chat_bubble_agent.json", bubble(False))
    write("animations/ui/dialogue_chat.json", chat_animations(controller))
    write("animations/ui/chat_bubble.json", bubble_animation())


if __name__ == "__main__":
    main()
