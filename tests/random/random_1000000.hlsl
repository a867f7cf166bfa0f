cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((firstbithigh(id))) >= int((c << (c & 31)))) {
    [branch] if ((u & 3) != ((uint(abs(int(u)))) & 3)) {
      c += uniforms[0].z;
    } else {
      [forcecase] switch (v & 7) {
      case 3: {
        a += a;
        break;
      }
      case 0:
      case 7: {
        d = (((uniforms[3].z & 3) != (b & 3) ? b : d) - 1642725321u);
        break;
      }
      default: {
        b ^= a;
        a += ((a << (a & 31)) ^ 65u);
        break;
      }
      case 4: {
        array[(v << (id & 31)) & 3] = id;
        a = uint(min(int(max(a, 4294967280u)), int((d & d))));
        break;
      }
      case 5: {
        array[(id * d) & 3] = ((v * u) & uint(int(c) >> (a & 31)));
        break;
      }
      }
      [branch] if (uint(int(u) >> (id & 31)) < uint(max(int(uniforms[1].z), int(c)))) {
        a += ((firstbitlow(c)) / ((int(v) < int(d) ? v : a) | 1));
        u += ((uniforms[1].z * 2147483647u) * uint(int(uniforms[1].z) >> (uniforms[0].z & 31)));
      } else {
        v = (uniforms[3].z & uint(int(u) >> (v & 31)));
        array[uint(min(int(b), int(id))) & 3] = (~(id + 4096477881u));
      }
      c += ((-c) ^ (reversebits(a)));
      [branch] if ((id << (c & 31)) >= uint(max(int(id), int(1494024348u)))) {
        { uint t = b; b = a; a = t; }
        v += (min(v, uniforms[1].z) - uniforms[0].z);
      }
    }
  } else {
    { uint t = a; a = d; d = t; }
    v += u;
  }
  u ^= ((firstbithigh(u)) % (0u | 2));
  [branch] if (int(b) >= int(min(a, a))) {
    u = ((uniforms[1].z & u) + 65u);
    b = ((c * id) ^ (b | 3928220396u));
  } else {
    c += min((b >> (2147483648u & 31)), (d + b));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        v ^= (uint(min(int(v), int(i1))) % ((u | i0) | 2));
        c = ((b * d) / (max(b, id) | 1));
        u = max((int(i1) >= int(uniforms[3].z) ? v : u), 2682317366u);
      } }
    } }
    [branch] if (int((id + 3075890074u)) < int(d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    c += ((d * a) / (2365225696u | 1));
  } }
  v = (v * (uniforms[0].z | v));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 1) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 39) % 42];
  result[id] = r;
}
