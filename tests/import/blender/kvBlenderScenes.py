# Builds the reference scenes in Blender (run headless: blender -b --factory-startup -P
# kvBlenderScenes.py -- OUT_FOLDER), exports each with Blender's own glTF exporter, the one
# show makers use, and renders it with Cycles as silhouettes: every object emission-white on
# a black world, through the scene's camera, at the frames the test compares. Writes
# OUT_FOLDER/NAME.glb, OUT_FOLDER/NAME-FRAME.png and one line "NAME FRAME WIDTH HEIGHT FPS"
# per picture to OUT_FOLDER/frames.txt.
import math
import os
import sys

import bpy
from mathutils import Vector

out = sys.argv[sys.argv.index("--") + 1]
os.makedirs(out, exist_ok=True)
frames_list = open(os.path.join(out, "frames.txt"), "w")
FPS = 24


def reset(width, height):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = 4
    scene.cycles.use_denoising = False  # Debian's build has no denoiser
    scene.render.resolution_x = width
    scene.render.resolution_y = height
    scene.render.resolution_percentage = 100
    scene.render.fps = FPS
    scene.frame_start = 0
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGB"
    # Linear to sRGB only, so that white is 255 and a half-covered edge pixel 188.
    scene.view_settings.view_transform = "Standard"
    world = bpy.data.worlds.new("BLACK")
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0
    scene.world = world
    return scene


def white():
    material = bpy.data.materials.get("WHITE")
    if material:
        return material
    material = bpy.data.materials.new("WHITE")
    material.use_nodes = True
    nodes = material.node_tree.nodes
    nodes.clear()
    emission = nodes.new("ShaderNodeEmission")
    emission.inputs["Color"].default_value = (1, 1, 1, 1)
    output = nodes.new("ShaderNodeOutputMaterial")
    material.node_tree.links.new(emission.outputs[0], output.inputs["Surface"])
    return material


def dress(obj):
    obj.data.materials.append(white())
    return obj


def camera(location, target, lens_degrees):
    data = bpy.data.cameras.new("LENS")
    data.angle = math.radians(lens_degrees)
    data.clip_start = 0.1
    data.clip_end = 100
    cam = bpy.data.objects.new("LENS", data)
    bpy.context.scene.collection.objects.link(cam)
    cam.location = location
    cam.rotation_euler = (Vector(target) - Vector(location)).to_track_quat("-Z", "Y").to_euler()
    bpy.context.scene.camera = cam
    return cam


def finish(name, frames):
    scene = bpy.context.scene
    bpy.ops.export_scene.gltf(filepath=os.path.join(out, name + ".glb"), export_format="GLB",
                              export_cameras=True, export_lights=True, export_animations=True)
    for frame in frames:
        scene.frame_set(frame)
        scene.render.filepath = os.path.join(out, "%s-%d.png" % (name, frame))
        bpy.ops.render.render(write_still=True)
        frames_list.write("%s %d %d %d %d\n" % (name, frame, scene.render.resolution_x, scene.render.resolution_y, FPS))


def key_rotation(obj, frame, euler):
    obj.rotation_euler = euler
    obj.keyframe_insert("rotation_euler", frame=frame)


# A hierarchy with rotations and non-uniform scales at every level, the root turning.
reset(640, 360)
bpy.ops.object.empty_add(location=(0, 0, 0))
root = bpy.context.object
root.name = "ROOT"
root.rotation_euler = (math.radians(20), math.radians(-10), 0)
root.scale = (1.3, 0.8, 1.0)
bpy.ops.mesh.primitive_cube_add(size=1.2, location=(1.2, 0, 0.3))
arm = dress(bpy.context.object)
arm.name = "ARM"
arm.parent = root
arm.rotation_euler = (0, math.radians(35), math.radians(15))
arm.scale = (1.6, 0.6, 1.0)
bpy.ops.mesh.primitive_uv_sphere_add(radius=0.5, location=(0, 0, 1.4))
head = dress(bpy.context.object)
head.name = "HEAD"
head.parent = arm
head.scale = (0.7, 1.4, 1.0)
bpy.ops.mesh.primitive_cylinder_add(radius=0.35, depth=1.8, location=(-1.3, 0.4, -0.2))
leg = dress(bpy.context.object)
leg.name = "LEG"
leg.parent = root
leg.rotation_euler = (math.radians(50), 0, math.radians(-30))
key_rotation(root, 0, (math.radians(20), math.radians(-10), 0))
key_rotation(root, 24, (math.radians(20), math.radians(-10), math.radians(90)))
for fcurve in root.animation_data.action.fcurves:
    for point in fcurve.keyframe_points:
        point.interpolation = "LINEAR"
bpy.ops.object.light_add(type="POINT", location=(3, -3, 4))
bpy.ops.object.light_add(type="SPOT", location=(-3, -3, 4))
bpy.ops.object.light_add(type="SUN", location=(0, 0, 6))
camera((5.5, -6.5, 3.5), (0, 0, 0.3), 50)
finish("hierarchy", [0, 12, 20])

# Cameras of several fields of view and aspects on one set of shapes.
for name, width, height, degrees in [("lens-wide", 640, 360, 80), ("lens-square", 400, 400, 40),
                                     ("lens-narrow", 480, 360, 25)]:
    reset(width, height)
    bpy.ops.mesh.primitive_cube_add(size=1.5, location=(0, 0, 0))
    dress(bpy.context.object)
    bpy.ops.mesh.primitive_torus_add(location=(1.8, 0.5, 0.2), rotation=(math.radians(60), 0, 0))
    dress(bpy.context.object)
    bpy.ops.mesh.primitive_cone_add(location=(-1.6, -0.4, 0), radius1=0.8, depth=2)
    dress(bpy.context.object)
    distance = 3.2 / math.tan(math.radians(degrees) / 2)
    camera((distance * 0.6, -distance * 0.75, distance * 0.35), (0, 0, 0), degrees)
    finish(name, [0])

# A skinned figure: a column of two bones bending over, with a second action kept beside.
reset(640, 360)
bpy.ops.object.armature_add(location=(0, 0, 0))
rig = bpy.context.object
rig.name = "RIG"
bpy.ops.object.mode_set(mode="EDIT")
bones = rig.data.edit_bones
lower = bones[0]
lower.name = "LOWER"
lower.head = (0, 0, 0)
lower.tail = (0, 0, 1.5)
upper = bones.new("UPPER")
upper.head = (0, 0, 1.5)
upper.tail = (0, 0, 3)
upper.parent = lower
upper.use_connect = True
bpy.ops.object.mode_set(mode="OBJECT")
bpy.ops.mesh.primitive_cylinder_add(radius=0.35, depth=3, location=(0, 0, 1.5), vertices=16)
column = dress(bpy.context.object)
column.name = "COLUMN"
bpy.ops.object.mode_set(mode="EDIT")
bpy.ops.mesh.select_all(action="SELECT")
bpy.ops.mesh.subdivide(number_cuts=10)
bpy.ops.object.mode_set(mode="OBJECT")
column.select_set(True)
rig.select_set(True)
bpy.context.view_layer.objects.active = rig
bpy.ops.object.parent_set(type="ARMATURE_AUTO")
bpy.context.view_layer.objects.active = rig
bpy.ops.object.mode_set(mode="POSE")
for action_name, angle in [("TWIST", 0.0), ("BEND", 70.0)]:
    action = bpy.data.actions.new(action_name)
    rig.animation_data_create()
    rig.animation_data.action = action
    for frame, amount in [(0, 0.0), (24, 1.0)]:
        for bone in rig.pose.bones:
            bone.rotation_mode = "XYZ"
            if action_name == "BEND":
                bone.rotation_euler = (math.radians(angle * amount), 0, 0)
            else:
                bone.rotation_euler = (0, math.radians(90 * amount), 0)
            bone.keyframe_insert("rotation_euler", frame=frame)
    track = rig.animation_data.nla_tracks.new()
    track.strips.new(action_name, 0, action)
bpy.ops.object.mode_set(mode="OBJECT")
# The first clip (the exporter writes animations by name: BEND, then TWIST) is what the
# demo plays; the picture shows the same action alone.
rig.animation_data.action = bpy.data.actions["BEND"]
for track in rig.animation_data.nla_tracks:
    track.mute = True
camera((4.2, -4.2, 2.2), (0, 0, 1.6), 50)
finish("skin", [0, 12, 20])
frames_list.close()
