# Renders one exported model with Blender (run by scripts/screenshot-blender.sh):
#   blender -b -P scripts/blender-render.py -- MODEL OUT.png [plain] [flat]
# MODEL is a .glb or an .obj; "plain" renders it in grey clay instead of its
# photograph, "flat" imports a .glb with flat shading instead of its normals.
# The camera looks at the model from the front and above, a low sun lights
# it from the left. Cycles on the processor, so no graphics card is needed.
import math
import sys

import bpy
import mathutils
import numpy

# Debian 12's glTF importer still asks numpy for this alias, which numpy
# has dropped; without it the import fails when it reads the normals.
if not hasattr(numpy, "bool"):
    numpy.bool = bool

args = sys.argv[sys.argv.index("--") + 1:]
model, out = args[0], args[1]
plain, flat = "plain" in args[2:], "flat" in args[2:]
bpy.ops.wm.read_factory_settings(use_empty=True)
if model.endswith(".obj"):
    bpy.ops.wm.obj_import(filepath=model)
else:
    bpy.ops.import_scene.gltf(filepath=model, import_shading="FLAT" if flat else "NORMALS")
meshes = [o for o in bpy.context.scene.objects if o.type == "MESH"]
points = [o.matrix_world @ v.co for o in meshes for v in o.data.vertices]
lo = mathutils.Vector([min(p[k] for p in points) for k in range(3)])
hi = mathutils.Vector([max(p[k] for p in points) for k in range(3)])
centre, size = (lo + hi) / 2, max(hi - lo)
for o in meshes:
    print("blender-render:", o.name, len(o.data.vertices), "vertices,", len(o.data.polygons),
          "faces,", sum(p.use_smooth for p in o.data.polygons), "smooth; bounds",
          tuple(round(x, 4) for x in lo), tuple(round(x, 4) for x in hi))

scene = bpy.context.scene
camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
scene.collection.objects.link(camera)
scene.camera = camera
camera.location = centre + mathutils.Vector((0.15 * size, -0.85 * size, 0.75 * size))
camera.rotation_euler = (centre - camera.location).to_track_quat("-Z", "Y").to_euler()
camera.data.lens = 40
sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", "SUN"))
sun.data.energy = 3.0
sun.rotation_euler = (math.radians(65), 0, math.radians(-60))
scene.collection.objects.link(sun)
scene.world = bpy.data.worlds.new("world")
scene.world.use_nodes = True
background = scene.world.node_tree.nodes["Background"]
background.inputs[0].default_value = (0.25, 0.27, 0.3, 1)
background.inputs[1].default_value = 0.6
if plain:
    clay = bpy.data.materials.new("clay")
    clay.diffuse_color = (0.8, 0.8, 0.8, 1)
    bpy.context.view_layer.material_override = clay
scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = 24
scene.cycles.use_denoising = False  # Debian's build has no denoiser
scene.render.resolution_x, scene.render.resolution_y = 600, 390
scene.render.filepath = out
bpy.ops.render.render(write_still=True)
