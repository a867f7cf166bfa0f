// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += a;
  d = (max(d, 2213992589u) ^ texels.Load(int3(b & 7, uniforms[0].z & 7, 0)).y);
  a += min(min(d, 2316139537u), 861961212u);
  [branch] if ((((v & uniforms[0].z) ^ (uniforms[3].z >> (2446251266u & 31))) & 1) == 0) {
    [branch] if ((((v + 3191463246u) ^ (v * u)) & 1) == 0) {
      array[(a % (2613349852u | 2)) & 3] = min((c * 280545307u), (firstbithigh(a)));
    } else {
      [branch] if (uniforms[v & 3].w < (uniforms[1].z < u ? uniforms[3].z : u)) {
        a += (min(b, 320498183u) | (uniforms[2].z | v));
        array[(c * 2740726351u) & 3] = ((d >> (b & 31)) - b);
      }
      array[uint(min(int(d), int(780326519u))) & 3] = (uint(min(int(a), int(b))) * b);
      b ^= ((a + 2755023351u) | 3939472747u);
      { precise uint t = (~array[v & 3]); c ^= t; }
    }
    { uint t = a; a = b; b = t; }
    { uint old; InterlockedAdd(slots[id], (c & uniforms[2].z), old); d ^= old; }
    [forcecase] switch (array[id & 3] & 7) {
    case 5: {
      { precise uint t = ((b & 2137698901u) * uint(int(b) >> (4294967280u & 31))); c = t; }
      [branch] if (int((id >> (1u & 31))) >= int((b >> (a & 31)))) {
        { uint old; InterlockedAdd(slots[id], (a >= a ? v : v), old); c ^= old; }
        [branch] if ((a & b) >= (id | 273408406u)) { d = c; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(c ^ c) & 3] = (countbits((b * 929438400u)));
      }
      break;
    }
    case 0: {
      [forcecase] switch ((a ^ 3462218857u) & 7) {
      case 2: {
        a ^= texels.Load(int3((uniforms[1].z - b) & 7, min(a, u) & 7, 0)).x;
        break;
      }
      case 5: {
        { precise uint t = uint(float(double(b))); a = t; }
        break;
      }
      default: {
        b = uint(min(int((c % (u | 2))), int(24344768u)));
        { precise uint t = uint(int(image.SampleLevel(nearest, (float2(uint(min(int(u), int(id))) & 7, uint(int(id) >> (c & 31)) & 7) + 0.5) / 8.0, 0).x)); c ^= t; }
        break;
      }
      case 3: {
        array[uint(int(image.SampleLevel(nearest, (float2(d & 7, a & 7) + 0.5) / 8.0, 0).z)) & 3] = id;
        break;
      }
      case 0: {
        c = (a + 1484425121u);
        d ^= c;
        break;
      }
      }
      c += ((((id ^ b) & 1) == 0 ? b : d) >> ((countbits(id)) & 31));
      break;
    }
    case 1: {
      a = max((uint(abs(int(d)))), (b << (2167785844u & 31)));
      d += uniforms[(b << (d & 31)) & 3].w;
      break;
    }
    }
  }
  array[(u / (d | 1)) & 3] = array[d & 3];
  [branch] if (((u - 676837001u) & 3) != ((d & 1093168219u) & 3)) {
    { precise uint t = uint((-4294967296.5 * double(float(int(d))))); b = t; }
  } else {
    { uint old; InterlockedExchange(slots[id], d, old); b ^= old; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((firstbithigh(c))) < int(a)) {
        { uint old; InterlockedXor(slots[id], id, old); c ^= old; }
        { uint t = d; d = c; c = t; }
        u = (-uint(int(u) >> (794303676u & 31)));
        a ^= (-c);
      }
      [branch] if (((a ^ d) & 3) != (texels.Load(int3(d & 7, d & 7, 0)).x & 3)) { continue; }
    } }
    a += uint(max(int((firstbithigh(d))), int(2u)));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { uint old; InterlockedXor(slots[id], array[id & 3], old); a ^= old; }
      array[(a ^ 2193476448u) & 3] = uint(max(int(uint(int(c) >> (4288741076u & 31))), int((id << (b & 31)))));
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 7) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedCompareExchange(exchange[id * 5 % 42], r.w, r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[17], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 18) % 42];
  result[id] = r;
}
