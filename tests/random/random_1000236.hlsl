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
  [branch] if (uint(int(image.SampleLevel(nearest, (float2(a & 7, c & 7) + 0.5) / 8.0, 0).x)) < (a / (id | 1))) {
    [forcecase] switch (u & 7) {
    case 3: {
      { precise uint t = (array[d & 3] << (((a & 3) != (c & 3) ? c : c) & 31)); d = t; }
      { uint t = a; a = b; b = t; }
      break;
    }
    case 6:
    default: {
      v ^= v;
      array[(id | u) & 3] = d;
      break;
    }
    case 4: {
      [forcecase] switch (min(b, v) & 7) {
      case 1: {
        array[(b + d) & 3] = ((a * 16777215u) / (340677933u | 1));
        d += ((c < d ? a : v) - (((c ^ id) & 1) == 0 ? id : id));
        break;
      }
      case 4: {
        array[(a >> (id & 31)) & 3] = ((-d) / ((firstbitlow(a)) | 1));
        break;
      }
      case 0: {
        array[(a - 2147483648u) & 3] = ((d - u) >= (c + d) ? b : (u ^ d));
        { precise uint t = array[(id | b) & 3]; a += t; }
        break;
      }
      case 7: {
        array[d & 3] = (c * 4294967295u);
        break;
      }
      }
      a = ((b << (1011921250u & 31)) - max(b, b));
      break;
    }
    }
    [forcecase] switch (uniforms[v & 3].w & 7) {
    case 2: {
      [branch] if (int(uint(min(int(d), int(c)))) >= int((uint(abs(int(d)))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { uint old; InterlockedAnd(slots[id], d, old); a ^= old; }
      break;
    }
    case 0: {
      [branch] if (array[v & 3] < uint(min(int(id), int(b)))) {
        d ^= a;
        b = uint(min(int(array[c & 3]), int((id < b ? d : c))));
        d = ((uint(abs(int(d)))) - (b & c));
        d ^= uint(min(int((c * a)), int(uint(int(id) >> (2836770356u & 31)))));
      }
      [branch] if (((a ^ uint(max(int(id), int(c)))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    array[(int(b) < int(id) ? d : a) & 3] = c;
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { uint old; InterlockedMax(slots[id], uint(max(int(c), int(2116960259u))), old); d ^= old; }
    } }
  } else {
    { uint old; InterlockedMin(slots[id], uint(min(int(id), int(a))), old); a ^= old; }
  }
  [branch] if ((id & 7) < 3) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (uniforms[1].z >= (i0 << (u & 31))) { break; }
      a ^= (~(a % (c | 2)));
      { precise uint t = (asuint(clamp(float(d), -1e30, 1e30)) - 2457777723u); a += t; }
    } }
    { uint old; InterlockedAdd(slots[id], (c << (3633263413u & 31)), old); d ^= old; }
  } else {
    c ^= (uint(abs(int((uniforms[3].z * a)))));
  }
  [forcecase] switch ((firstbitlow(b)) & 7) {
  case 0: {
    d += uint(min(int(b), int(min(a, 32u))));
    d += u;
    break;
  }
  case 4: {
    a ^= (uint(max(int(b), int(c))) / (1214527323u | 1));
    d = b;
    break;
  }
  case 3: {
    { precise uint t = (uint(int(b) >> (32u & 31)) ^ 3372345197u); b += t; }
    { uint t = d; d = a; a = t; }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      a ^= ((((((id ^ id) & 1) == 0 ? v : d) ^ id) & 1) == 0 ? array[b & 3] : a);
      c ^= uint(int(image.SampleLevel(nearest, (float2((d ^ 16u) & 7, c & 7) + 0.5) / 8.0, 0).x));
    } }
    a ^= min(max(b, 2605041714u), 3731027745u);
    break;
  }
  }
  { uint t = a; a = d; d = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 10) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedCompareExchange(exchange[id * 5 % 42], r.w, r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[11], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 12) % 42];
  result[id] = r;
}
