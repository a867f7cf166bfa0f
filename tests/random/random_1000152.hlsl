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
  [forcecase] switch (u & 7) {
  default: {
    [forcecase] switch (uint(int(d) >> (a & 31)) & 7) {
    case 5: {
      a += ((id + a) / (3245430142u | 1));
      break;
    }
    default: {
      [branch] if ((((id >> (a & 31)) ^ id) & 1) == 0) {
        a += texels.Load(int3((uint(abs(int(b)))) & 7, (a >> (a & 31)) & 7, 0)).w;
      }
      a += (uint(max(int(d), int(1818585077u))) % (1932887455u | 2));
      break;
    }
    case 4: {
      { precise uint t = uint(max(int(uint(2.5e9)), int((d / (a | 1))))); c = t; }
      [branch] if (uint(int(c) >> (b & 31)) >= (a ^ id)) {
        u = ((v << (uniforms[1].z & 31)) - 2393722458u);
        { precise uint t = ((d >> (3428074494u & 31)) % ((uint(abs(int(c)))) | 2)); b = t; }
      }
      break;
    }
    case 2: {
      a = uint(int(uint(max(int(c), int(a)))) >> (b & 31));
      a += ((id & 3) != (min(b, 1428029855u) & 3) ? array[id & 3] : (c + 65u));
      break;
    }
    case 3: {
      { precise uint t = d; d ^= t; }
      b ^= d;
      break;
    }
    }
    { precise uint t = ((reversebits(c)) < ((id & 3) != (id & 3) ? b : b) ? (~id) : (id << (a & 31))); a += t; }
    break;
  }
  case 5: {
    c ^= ((c + 4294967280u) ^ a);
    break;
  }
  case 1: {
    d = uint(int(image.SampleLevel(nearest, (float2((d - 1501977211u) & 7, d & 7) + 0.5) / 8.0, 0).y));
    break;
  }
  }
  d ^= (array[d & 3] << (4017258027u & 31));
  [branch] if (int((int(a) < int(c) ? uniforms[2].z : a)) >= int((id | c))) {
    u ^= (v | (-u));
    array[d & 3] = d;
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((uint(int(image.SampleLevel(nearest, (float2(c & 7, a & 7) + 0.5) / 8.0, 0).y)) & 3) != (d & 3)) {
        [branch] if ((((reversebits(d)) ^ (d | id)) & 1) == 0) { continue; }
      }
    } }
  } else {
    [branch] if ((uint(min(int(v), int(v))) & 3) != (u & 3)) {
      { precise uint t = ((uint(int(b) >> (d & 31)) & 3) != (uint(int(id) >> (217251278u & 31)) & 3) ? id : texels.Load(int3(b & 7, u & 7, 0)).x); c = t; }
    } else {
      { precise uint t = ((int(b) >= int(d) ? a : d) >> (a & 31)); b += t; }
    }
    c += ((u - id) >> (id & 31));
    [branch] if (int(c) >= int((-c))) {
      { precise uint t = (-id); b ^= t; }
      d ^= min(id, (c >= c ? id : b));
      d ^= uint(int((b & b)) >> (401219731u & 31));
    }
    { precise uint t = v; d += t; }
  }
  [branch] if (((firstbitlow(v)) & 3) != (uint(min(int(v), int(16u))) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (uniforms[3].z >= (u * 4294967280u)) { { precise uint t = (-(float(uniforms[3].z) < -1.0 ? id : 2648403664u)); d += t; } continue; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (((min(uniforms[0].z, 2904731120u) ^ uint(int(image.SampleLevel(nearest, (float2(d & 7, id & 7) + 0.5) / 8.0, 0).x))) & 1) == 0) { break; }
        [branch] if (int((c >= d ? u : d)) >= int((uint(abs(int(v)))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int(uint(max(int(id), int(0u)))) < int(b)) { b += d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
  } else {
    array[texels.Load(int3(d & 7, u & 7, 0)).z & 3] = ((reversebits(a)) ^ (c + 218781260u));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      c += (((id & 7) < 6 ? c : i0) - uint(int(b) >> (d & 31)));
    } }
  }
  [branch] if (id < d) {
    c = uint(max(int((c << (b & 31))), int((u % (255u | 2)))));
    b = uint(min(int(uint(min(int(v), int(1259308043u)))), int(65u)));
  } else {
    [branch] if (int((u * v)) < int(uniforms[v & 3].w)) {
      [branch] if (((c ^ uint(max(int(id), int(id)))) & 1) == 0) {
        b ^= c;
        array[a & 3] = v;
        array[uint(max(int(b), int(a))) & 3] = (c - 4294967280u);
        { uint t = a; a = b; b = t; }
      } else {
        { precise uint t = (b >> ((d ^ b) & 31)); d += t; }
        { uint t = a; a = b; b = t; }
        c += (firstbitlow((countbits(id))));
      }
    } else {
      v += (u - uniforms[v & 3].w);
      a = v;
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 6) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 12) % 42];
  result[id] = r;
}
